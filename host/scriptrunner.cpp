/*
 * Turns parsed script lines into a list of timed events and hands these out as the machine's clock
 * reaches them. A builder lays the lines end to end: each adds its events from the time it is
 * given and returns when it has finished. Delivery moves an index forward through the list,
 * passing input on to the host input and writing picture files itself.
 */
#include "host/scriptrunner.h"

#include "host/png.h"
#include "platform/machine.h"
#include "platform/scanout.h"

namespace tarvo::host {

namespace {

constexpr uint16_t kLeftButton = 1;

struct Builder {
  ScriptSchedule out;
  // Carried from line to line, so a press stays held until a later release or click clears it.
  uint16_t buttons = 0;

  // The caller fills in the fields of its kind through the returned reference, which the next add
  // may leave dangling when the vector grows.
  ScriptEvent& add(uint64_t at, ScriptEvent::Kind kind, int line) {
    ScriptEvent e;
    e.at = at;
    e.kind = kind;
    e.line = line;
    out.events.push_back(std::move(e));
    return out.events.back();
  }
  void setButtons(uint64_t at, int line, uint16_t mask) {
    buttons = mask;
    add(at, ScriptEvent::Kind::Buttons, line).buttons = mask;
  }
  void place(uint64_t at, int line, int x, int y) {
    auto& e = add(at, ScriptEvent::Kind::Place, line);
    e.x = x;
    e.y = y;
  }

  // Adds the events of `l` happening at `t`; returns when it has finished.
  uint64_t line(const ScriptLine& l, uint64_t t) {
    using K = ScriptLine::Kind;
    switch (l.kind) {
      case K::Key:
        for (const auto& k : l.keys) add(t, ScriptEvent::Kind::KeyDown, l.line).key = k;
        for (auto k = l.keys.rbegin(); k != l.keys.rend(); ++k)
          add(t + kKeyHoldUs, ScriptEvent::Kind::KeyUp, l.line).key = *k;
        return t + kKeyHoldUs;
      case K::Type: {
        uint64_t at = t;
        for (size_t i = 0; i < l.text.size(); ++i, at += kTypeGapUs)
          add(at, ScriptEvent::Kind::Type, l.line).character = uint8_t(l.text[i]);
        // The loop runs one gap past the last character: three characters go out at t, t + 10 ms
        // and t + 20 ms, and t + 20 ms is returned. Empty text has no gap to take back.
        return l.text.empty() ? t : at - kTypeGapUs;
      }
      case K::Click:
        place(t, l.line, l.x, l.y);
        setButtons(t, l.line, buttons | kLeftButton);
        setButtons(t + kClickHoldUs, l.line, buttons & ~kLeftButton);
        return t + kClickHoldUs;
      case K::Press:
        place(t, l.line, l.x, l.y);
        setButtons(t, l.line, buttons | kLeftButton);
        return t;
      case K::Release:
        setButtons(t, l.line, buttons & ~kLeftButton);
        return t;
      case K::Move: {
        auto& e = add(t, ScriptEvent::Kind::Motion, l.line);
        e.x = l.x;
        e.y = l.y;
        return t;
      }
      case K::Wait:
        return t + uint64_t(l.ms) * 1000;
      case K::Broadcast:
        add(t, ScriptEvent::Kind::Broadcast, l.line).text = l.text;
        return t;
      case K::Screenshot:
      case K::Colours:
        add(t, l.kind == K::Screenshot ? ScriptEvent::Kind::Screenshot : ScriptEvent::Kind::Colours,
            l.line)
            .text = l.text;
        return t;
    }
    return t;
  }
};

}  // namespace

uint64_t lineDuration(const ScriptLine& line) {
  Builder b;
  return b.line(line, 0);
}

// The events need no sorting, since no line starts before the previous one has finished. With
// start 0, a wait of 5 ms runs from 10,000 to 15,000, a key after it goes down at 25,000 and up at
// 26,000, and the schedule ends at 36,000.
ScriptSchedule scheduleScript(const Script& script, uint64_t start) {
  Builder b;
  uint64_t t = start + kLineGapUs;
  for (const auto& l : script.lines) t = b.line(l, t) + kLineGapUs;
  b.out.end = t;
  return std::move(b.out);
}

bool ScriptRunner::deliverDue(platform::Machine& machine, HostInput& input, std::string& error) {
  const uint64_t now = machine.now();
  while (next_ < schedule_.events.size() && schedule_.events[next_].at <= now) {
    // The index moves on first, so a picture that could not be written is not tried again by a
    // later call.
    const ScriptEvent& e = schedule_.events[next_++];
    using K = ScriptEvent::Kind;
    std::string why;
    switch (e.kind) {
      case K::KeyDown: input.keyDown(e.key); break;
      case K::KeyUp: input.keyUp(e.key); break;
      case K::Type: input.typeCharacter(e.character); break;
      case K::Place: input.placePointer(uint16_t(e.x), uint16_t(e.y)); break;
      case K::Buttons: input.buttons(e.buttons); break;
      case K::Motion: input.motion(e.x, e.y); break;
      case K::Broadcast: input.broadcast(e.text); break;
      case K::Screenshot:
      case K::Colours: {
        const auto& frame = machine.scanout().frame();
        bool ok = e.kind == K::Screenshot ? writeScreenshot(e.text, frame, why)
                                          : writeColours(e.text, frame, why);
        if (!ok) {
          error = name_ + ":" + std::to_string(e.line) + ": " + why;
          return false;
        }
        break;
      }
    }
  }
  return true;
}

}  // namespace tarvo::host
