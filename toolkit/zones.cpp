#include "toolkit/zones.h"

#include <cstring>
#include <utility>

#include "device/device.h"
#include "device/machine.h"
#include "device/screenmem.h"
#include "device/draw.h"
#include "device/mouse.h"
#include "device/keyboard.h"
#include "device/text.h"
#include "toolkit/toolkit.h"
#include "toolkit/widgets.h"
#include "toolkit/windows.h"
#include "platform/messages.h"

namespace tarvo::toolkit {

namespace {

constexpr uint16_t kLastSlot = 79;
using device::align::kCentred;
constexpr uint16_t kLabelFont = 1;

// Face and shade of a raised button, sunken fill and light of a pressed one.
struct SchemeColours {
  uint8_t face, shade, sunken, light;
};
constexpr SchemeColours kSchemes[8] = {
    {7, 8, 8, 7},   {9, 1, 1, 9},   {10, 2, 2, 10}, {11, 3, 3, 11},
    {12, 4, 4, 12}, {13, 5, 5, 13}, {6, 8, 8, 6},   {7, 8, 8, 7},
};
const SchemeColours& schemeColours(uint8_t scheme) { return kSchemes[scheme > 7 ? 0 : scheme]; }

ZoneTable& table() { return tk().zones; }

// A line whose span came out reversed (a button under 3 pixels across) is
// left out: the raw primitives would run through the whole plane.
void hline(uint16_t y, uint16_t x1, uint16_t x2, uint8_t colour) {
  if (x1 <= x2) device::drawSpanRaw(x1, y, x2, colour);
}
void vline(uint16_t x, uint16_t y1, uint16_t y2, uint8_t colour) {
  if (y1 <= y2) device::drawRunRaw(x, y1, y2, colour);
}

// Corners in order, then pulled inside the top window's clip rectangle.
// False when nothing of the rectangle is left inside it.
bool orderAndClip(uint16_t& x1, uint16_t& y1, uint16_t& x2, uint16_t& y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const Rect w = topWindowRect();
  const uint16_t clipRight = uint16_t(w.right + 4), clipBottom = uint16_t(w.bottom + 4);
  if (x2 > clipRight) x2 = clipRight;
  if (y2 > clipBottom) y2 = clipBottom;
  if (x1 < w.left) x1 = w.left;
  if (y1 < w.top) y1 = w.top;
  return x1 <= x2 && y1 <= y2;
}

// The twelve lines of a button's bevel over its fill: two inner lines at the
// top and left in `upper`, two at the bottom and right in `lower` (the
// second right-hand one running down to `lastRunEnd`), the black outline.
void drawBevel(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t fill, uint8_t upper, uint8_t lower,
               uint16_t lastRunEnd) {
  device::fillBoxRaw(x1, y1, x2, y2, fill);
  vline(uint16_t(x1 + 1), uint16_t(y1 + 1), uint16_t(y2 - 1), upper);
  vline(uint16_t(x1 + 2), uint16_t(y1 + 1), uint16_t(y2 - 2), upper);
  hline(uint16_t(y1 + 1), uint16_t(x1 + 1), uint16_t(x2 - 1), upper);
  hline(uint16_t(y1 + 2), uint16_t(x1 + 1), uint16_t(x2 - 2), upper);
  hline(uint16_t(y2 - 1), uint16_t(x1 + 1), uint16_t(x2 - 1), lower);
  hline(uint16_t(y2 - 2), uint16_t(x1 + 2), uint16_t(x2 - 1), lower);
  vline(uint16_t(x2 - 1), uint16_t(y1 + 1), uint16_t(y2 - 1), lower);
  vline(uint16_t(x2 - 2), uint16_t(y1 + 2), lastRunEnd, lower);
  vline(x1, y1, y2, 0);
  hline(y1, x1, x2, 0);
  vline(x2, y1, y2, 0);
  hline(y2, x1, x2, 0);
}

// The raised look on an ordered, clipped rectangle; the pointer is hidden.
void drawRaised(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t scheme) {
  const SchemeColours& c = schemeColours(scheme);
  drawBevel(x1, y1, x2, y2, c.face, 15, c.shade, y2);
  if (c.face == 7) {  // the engraved ring
    vline(uint16_t(x1 - 1), uint16_t(y1 - 1), uint16_t(y2 + 1), c.shade);
    hline(uint16_t(y1 - 1), x1, x2, c.shade);
    vline(uint16_t(x2 + 1), y1, uint16_t(y2 + 1), 15);
    hline(uint16_t(y2 + 1), uint16_t(x1 - 1), uint16_t(x2 + 1), 15);
  }
}

// The code of the lookup's second pass, if it has one: letters and the
// three umlauts in the other case, other codes from 0x80 0x20 lower.
bool secondPass(uint8_t k, uint8_t& code) {
  switch (k) {
    case 0x84: code = 0x8E; return true;  // ä Ä
    case 0x8E: code = 0x84; return true;
    case 0x81: code = 0x9A; return true;  // ü Ü
    case 0x9A: code = 0x81; return true;
    case 0x94: code = 0x99; return true;  // ö Ö
    case 0x99: code = 0x94; return true;
    default: break;
  }
  if (k < 0x40) return false;
  if (k < 0x60) {
    code = k;  // after the lower-case pass
    return true;
  }
  code = uint8_t(k - 0x20);
  return true;
}

uint8_t firstPass(uint8_t k) { return k >= 0x40 && k < 0x60 ? uint8_t(k + 0x20) : k; }

uint16_t scanLevel(uint8_t code) {
  const ZoneTable& t = table();
  const Rect& cur = tk().windows.current;
  for (uint16_t i = t.zoneTop; i > 0 && t.slots[i].left != 0; --i) {
    const HotZone& z = t.slots[i];
    if (z.key == code && z.left >= cur.left && z.right <= cur.right && z.top >= cur.top && z.bottom <= cur.bottom)
      return i;
  }
  return 0;
}

}  // namespace

void underlineFor(const char* label, uint8_t hotkey, char (&line)[20]) {
  size_t n = std::strlen(label);
  if (n > 19) n = 19;
  std::memset(line, ' ', n);
  line[n] = 0;
  for (size_t i = 0; i < n; ++i) {
    if (uint8_t(label[i]) == hotkey) {
      line[i] = '_';
      break;
    }
  }
}

const char* underlineOf(const char* german, const char* shown, const char* underline, uint8_t hotkey,
                        char (&line)[20]) {
  if (shown == german) return underline;
  const auto fold = [](uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 0x20) : c; };
  size_t n = std::strlen(shown);
  if (n > 19) n = 19;
  std::memset(line, ' ', n);
  line[n] = 0;
  for (size_t i = 0; i < n; ++i) {
    if (fold(uint8_t(shown[i])) == fold(hotkey)) {
      line[i] = '_';
      break;
    }
  }
  return line;
}

void registerZone(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom, uint8_t scheme, uint8_t key) {
  ZoneTable& t = table();
  if (t.zoneTop >= kLastSlot) return;  // a full table keeps what it has
  t.slots[++t.zoneTop] = HotZone{left, top, right, bottom, key, scheme, 0, 1};
}

void openZoneLevel() {
  ZoneTable& t = table();
  if (t.zoneTop < kLastSlot) t.slots[++t.zoneTop] = HotZone{};
  tk().windows.current = Rect{0, 0, 640, 480};
}

void dropZoneLevel() {
  ZoneTable& t = table();
  while (t.zoneTop > 0 && t.slots[t.zoneTop].left != 0) --t.zoneTop;
  if (t.zoneTop > 0) --t.zoneTop;  // the separator
}

uint16_t findZone(uint8_t key) {
  uint16_t slot = scanLevel(firstPass(key));
  uint8_t second = 0;
  if (slot == 0 && secondPass(key, second)) slot = scanLevel(second);
  if (slot == 0) {
    tk().lastLookup.left = 0;
    return 0;
  }
  tk().lastLookup = table().slots[slot];
  return slot;
}

void setLabelColour(uint8_t colour) { table().slots[table().zoneTop].labelColour = colour; }

void setZoneEnabled(uint8_t key, uint8_t enabled) {
  if (const uint16_t slot = findZone(key)) table().slots[slot].enabled = enabled;
}

void drawButton(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t scheme, uint8_t key) {
  if (!orderAndClip(x1, y1, x2, y2)) return;
  device::hidePointer();
  registerZone(x1, y1, x2, y2, scheme, key);
  drawRaised(x1, y1, x2, y2, scheme);
  device::showPointer();
}

void drawPressedButton(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t scheme) {
  if (!orderAndClip(x1, y1, x2, y2)) return;
  const SchemeColours& c = schemeColours(scheme);
  device::hidePointer();
  drawBevel(x1, y1, x2, y2, c.sunken, 0, c.light, uint16_t(y2 - 1));
  device::showPointer();
}

// A zone too large for the press buffer is shown pressed without saving
// what lies under it and drawn raised again afterwards (without its label).
void animatePress() {
  const HotZone z = tk().lastLookup;
  const bool fits = device::rectangleBytes(z.left, z.top, z.right, z.bottom) <= tk().pressBuffer.size();
  if (fits) {
    device::hidePointer();
    device::copyRectangleOut(z.left, z.top, z.right, z.bottom, tk().pressBuffer.data());
    device::showPointer();
  }
  drawPressedButton(z.left, z.top, z.right, z.bottom, z.scheme);
  device::delayMilliseconds(130);
  device::hidePointer();
  if (fits) {
    device::copyRectangleIn(z.left, z.top, z.right, z.bottom, tk().pressBuffer.data());
  } else {
    uint16_t x1 = z.left, y1 = z.top, x2 = z.right, y2 = z.bottom;
    if (orderAndClip(x1, y1, x2, y2)) drawRaised(x1, y1, x2, y2, z.scheme);
  }
  device::showPointer();
  device::delayMilliseconds(100);
}

void textButton(uint16_t position, uint16_t widthClass, uint8_t scheme, uint8_t labelColour, const char* label,
                uint8_t hotkey) {
  char text[20];
  std::strncpy(text, label ? label : "", 19);
  text[19] = 0;
  const uint16_t w = widthClass >= 2 ? 150 : 70;
  saveDrawState(1);
  const Rect r = topWindowRect();
  const uint16_t top = uint16_t(r.bottom - 21), bottom = uint16_t(r.bottom - 1);
  uint16_t left = 0, right = 0, x = 0;
  if (position == 0) {
    left = uint16_t(r.right - w - 1);
    right = uint16_t(r.right - 1);
    x = uint16_t(r.right - w / 2 - 1);
  } else {
    if (position > 8) position = 1;
    left = uint16_t(r.left + 4 + 80 * (position - 1));
    right = uint16_t(left + w);
    x = uint16_t(left + w / 2);
  }
  const uint16_t zonesBefore = table().zoneTop;
  drawButton(left, top, right, bottom, scheme, hotkey);
  if (table().zoneTop != zonesBefore) setLabelColour(labelColour);  // not another zone's
  device::setFont(kLabelFont, 0);
  device::setTextColour(labelColour);
  device::setTextAlign(kCentred, kCentred);
  const uint16_t y = uint16_t(r.bottom - 11);
  device::drawText(x, y, text);
  if (std::strcmp(text, "OK") == 0) {
    device::drawFrame(uint16_t(x - 13), uint16_t(r.bottom - 17), uint16_t(x + 11), uint16_t(r.bottom - 5), labelColour);
  } else {
    char line[20];
    underlineFor(text, hotkey, line);
    device::drawText(uint16_t(x - 1), y, line);
  }
  restoreDrawState(1);
}

void okButton(uint8_t scheme, uint8_t labelColour) {
  textButton(1, 1, scheme, labelColour, "OK", 'O');
  if (const uint16_t slot = findZone('O')) table().slots[slot].key = uint8_t(device::key::kEnter);
}

void cancelButton(uint8_t scheme, uint8_t labelColour) { textButton(0, 1, scheme, labelColour, platform::tr("Abbruch"), 'A'); }

void backButton(uint8_t scheme, uint8_t labelColour) { textButton(0, 1, scheme, labelColour, platform::tr("zur\x81" "ck"), 'z'); }

void colourZone(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t colour, uint8_t key) {
  device::fillBox(x1, y1, x2, y2, colour);
  device::drawFrame(x1, y1, x2, y2, 0);
  registerZone(x1, y1, x2, y2, colour, key);
}

uint8_t zoneKeyAt(uint16_t x, uint16_t y) {
  const ZoneTable& t = table();
  for (uint16_t i = t.zoneTop; i > 0 && t.slots[i].left != 0; --i) {
    const HotZone& z = t.slots[i];
    if (z.left <= x && x < z.right && z.top <= y && y < z.bottom) return z.key;
  }
  return 0;
}

}  // namespace tarvo::toolkit
