// The description of the virtual PC: what hardware and drivers it has.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/messages.h"

namespace tarvo::platform {

enum class AdapterKind { Vesa, Vga, None, Monochrome };
enum class CpuKind { I86, I286, I386, I486, Pentium };
enum class FpuKind { None, I87, I287, I387 };
enum class MouseType : uint8_t { None = 0, Bus = 1, Serial = 2, InPort = 3, Ps2 = 4, Hp = 5 };

// The facts a NetWare shell stand-in answers with.
struct NetWareConfig {
  std::string server;
  uint16_t version = 0;          // major * 100 + minor
  uint16_t connections = 0;      // maximum connections of the server
  uint8_t revision = 0;
  uint8_t connection = 0;        // this station's connection number
  std::string user;              // empty: nobody logged in
  uint8_t serial[4] = {0, 0, 0, 0};
  uint8_t application[2] = {0, 0};
};

// "netware = mqtt://[USER@]HOST[:PORT]/ROOM": a room of stations on a message
// broker, which the host joins; the stand-in's facts come from that.
struct NetWareRoom {
  bool tls = false;  // mqtts://
  std::string user;  // the broker's user; empty: the login name
  std::string host;
  uint16_t port = 0;  // 0: the protocol's own (1883, 8883 with TLS)
  std::string room;
};

// A failing disk: the `at`th operation that changes a file (create, write,
// truncate, rename, delete, attribute change) fails; 0 never. A read fault
// counts the operations that read one instead (open, read). A stop fails
// the `at`th change and every later one, as if the program had been cut
// off there.
enum class DiskFaultKind : uint8_t { DiskFull, IoError, AccessDenied, ReadError, Stop };
struct DiskFault {
  uint32_t at = 0;
  DiskFaultKind kind = DiskFaultKind::DiskFull;
};

struct MachineConfig {
  AdapterKind vga = AdapterKind::Vga;
  uint16_t vesaVersion = 102;            // major * 100 + minor, as "vesa.version"
  std::string vesaOem = "Tarvo Virtual VGA";
  uint16_t dosVersion = 622;
  uint8_t dosOem = 255;
  CpuKind cpu = CpuKind::Pentium;
  FpuKind fpu = FpuKind::I387;
  uint32_t xmsKb = 16384;                // 0: no XMS driver
  uint16_t xmsVersion = 0x0300;
  bool ems = false;
  MouseType mouseType = MouseType::Ps2;  // None: no mouse driver
  uint16_t mouseVersion = 820;           // major * 100 + minor
  uint8_t mouseIrq = 12;
  bool mouseAnswers24h = true;           // a driver that does not know function 24h
  uint32_t dosMemoryKb = 400;            // free conventional memory for DOS blocks
  bool timedWaitRefused = false;         // the BIOS refuses int 15h AH=83h
  DiskFault diskFault;
  std::optional<NetWareConfig> netware;  // absent: no NetWare shell
  bool netwareLocal = false;             // "netware = local": the host fills in its own facts
  std::optional<NetWareRoom> netwareRoom;  // "netware = mqtt://...": the host joins a room
  std::string netwarePasswordFile;         // the broker's password in its first line; empty: none
  std::string netwareCa;  // the certificates a TLS broker is checked with; empty: the system's
  LocalDateTime time{2026, 1, 5, 1, 9, 5, 0, 0};
  std::vector<uint8_t> textScreen;       // 2000 CP437 bytes, or empty (blank)
  bool locked = false;                   // a station whose menus and DOS shell the user cannot reach
  std::vector<std::string> broadcasts;   // CP437 messages that came while no shell ran, queued at start
  int lastRunStatus = -1;                // how the commands of the last round ended (-1: well or unknown)
  std::string language = "auto";        // de, a language with a catalogue, or auto: the host's
  // The texts of `language`, which the host loads; empty: German.
  std::shared_ptr<const Catalogue> messages = std::make_shared<const Catalogue>();
};

}  // namespace tarvo::platform
