// The video BIOS (int 10h): mode set, cursor and text cell services, the
// teletype output DOS uses, the attribute palette read, the ROM font tables,
// the display combination and the VESA controller information.
//
// Each service is a typed method named after its int 10h function and
// starts with Machine::service(). Cursor positions live in the BIOS data
// area (0040:0050, column then row per page), as on a PC.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace tarvo::platform {

class Machine;

class VideoBios {
 public:
  // Where the BIOS keeps its tables in the video ROM (segment 0xC000).
  static constexpr FarPtr kFont8x8Table{0xC000, 0x0100};
  static constexpr FarPtr kFont8x14Table{0xC000, 0x0900};
  static constexpr FarPtr kFont8x16Table{0xC000, 0x1700};
  static constexpr FarPtr kVesaModeList{0xC000, 0x2700};
  static constexpr FarPtr kVesaOemText{0xC000, 0x2710};
  static constexpr uint16_t kVesaOemTextMax = 0xEF;  // characters kept of the OEM text

  // Lays out the ROM and starts in text mode 3 with config.textScreen on
  // page 0 (attribute 07h) and the cursor at the start of the line after
  // its last non-blank row (row 24 at most).
  explicit VideoBios(Machine& machine);

  // AH=00h. Modes 12h and 03h; bit 7 keeps video memory. Other modes are
  // refused without change.
  void setMode(uint8_t mode);
  uint8_t currentMode() const { return mode_; }

  // AH=02h and AH=03h (DH row, DL column of the page, 0..7).
  void setCursorPosition(uint8_t page, uint8_t row, uint8_t column);
  uint16_t cursorPosition(uint8_t page);
  // AH=08h: AH attribute, AL character at the page's cursor (text mode; 0 in
  // graphics modes).
  uint16_t readCharacterAttribute(uint8_t page);
  // AH=0Eh on the active page in text mode: CR, LF and BS move the cursor,
  // BEL is ignored, other codes are written keeping the cell's attribute; the
  // page scrolls up at the bottom. Nothing is drawn in graphics modes.
  void teletype(uint8_t character);

  // AX=1007h: palette register BL (0..14h) → BH.
  uint8_t readAttributePaletteRegister(uint8_t index);

  // AX=1130h: ES:BP of a font table by BH, and the bytes per character of
  // that table (here rather than the current font's, as CX would give).
  // BH 0 and 1: the int 1Fh and 43h vectors; 2 8 x 14; 3 8 x 8 (all 256
  // codes); 4 the upper half of 8 x 8; 6 8 x 16; 5 and 7, the 9-dot fonts,
  // are the 8 x 14 and 8 x 16 tables shown in 9-wide cells. Another BH gives
  // a null pointer and leaves bytesPerChar alone.
  FarPtr fontTable(uint8_t bh, uint16_t* bytesPerChar = nullptr);

  // AX=1A00h: AL 1Ah and BL the active display code (8 VGA colour, 7 VGA
  // monochrome), BH the alternate (0 none). Without a VGA AL is 0 and BL, BH
  // stay as they were.
  uint8_t displayCombination(uint8_t& activeBl, uint8_t& alternateBh);

  // AX=4F00h with ES:DI = 256 bytes: with a VESA BIOS, AX 004Fh and the
  // controller information ("VESA", version, OEM text pointer, capabilities,
  // mode list pointer, memory in 64 KB blocks); otherwise AX comes back as
  // 4F00h (AL not 4Fh) and the buffer is untouched.
  uint16_t vesaControllerInfo(uint8_t* buffer256);

 private:
  void layOutRom();
  void loadMode(uint8_t mode, bool clearMemory);
  uint8_t* textPage(uint8_t page);
  uint16_t cursorOf(uint8_t page);
  void scrollUp(uint8_t page, uint8_t attribute);

  Machine& machine_;
  uint8_t mode_ = 0x03;
};

}  // namespace tarvo::platform
