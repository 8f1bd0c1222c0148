// Plays a parsed script into the virtual PC on the machine's clock.
//
// Each line happens 10 ms after the previous one has finished (the first 10 ms
// after the start): a key goes down with its modifiers (modifiers first) and
// comes up 1 ms later, key first; typed characters follow each other 10 ms
// apart, so that the 16-entry keystroke buffer never overflows; a click holds
// the button for 40 ms; a wait finishes after its length. The script has run
// out when the line after the last one would happen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/hostinput.h"
#include "host/script.h"

namespace tarvo::platform {
class Machine;
}

namespace tarvo::host {

inline constexpr uint64_t kLineGapUs = 10'000;
inline constexpr uint64_t kKeyHoldUs = 1'000;
inline constexpr uint64_t kTypeGapUs = 10'000;
inline constexpr uint64_t kClickHoldUs = 40'000;

struct ScriptEvent {
  enum class Kind { KeyDown, KeyUp, Type, Place, Buttons, Motion, Broadcast, Screenshot, Colours };
  uint64_t at = 0;  // machine time in microseconds
  Kind kind = Kind::Buttons;
  int line = 0;
  platform::ScanKey key;  // KeyDown, KeyUp
  uint8_t character = 0;  // Type (CP437)
  int x = 0, y = 0;       // Place: position; Motion: mickeys
  uint16_t buttons = 0;   // Buttons: the whole mask
  std::string text;       // Broadcast: CP437; Screenshot, Colours: file name
};

struct ScriptSchedule {
  std::vector<ScriptEvent> events;  // in time order
  uint64_t end = 0;                 // when the script has run out
};

ScriptSchedule scheduleScript(const Script& script, uint64_t start = 0);
// How long one line takes, without the gap before it.
uint64_t lineDuration(const ScriptLine& line);

class ScriptRunner {
 public:
  ScriptRunner(std::string name, ScriptSchedule schedule)
      : name_(std::move(name)), schedule_(std::move(schedule)) {}

  // Hands `input` every event due at the machine's time; picture files are
  // taken from its scan-out. False, with "NAME:LINE: reason", when one cannot
  // be written (the later events stay undelivered).
  bool deliverDue(platform::Machine& machine, HostInput& input, std::string& error);
  // Time of the next event, or of the end once all have been delivered.
  uint64_t nextTime() const {
    return next_ < schedule_.events.size() ? schedule_.events[next_].at : schedule_.end;
  }
  uint64_t endTime() const { return schedule_.end; }
  bool ranOut(uint64_t now) const { return next_ == schedule_.events.size() && now >= schedule_.end; }

 private:
  std::string name_;
  ScriptSchedule schedule_;
  size_t next_ = 0;
};

}  // namespace tarvo::host
