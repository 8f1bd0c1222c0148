// Input for the shell's editor tests as a user gives it: characters typed,
// named keys, clicks and pauses, one step every 300 ms of machine time.
#pragma once

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/mousedriver.h"
#include "shelltest.h"

namespace tarvo::shell::test {

// Each step is a character typed, or between angle brackets a key name
// ("<Left>", "<F2>"), "<click X Y>" or "<wait MS>" (a pause instead of a
// step). A step that is a longer plain text types its characters one step
// each. Returns the machine time after the last step, from now.
inline uint64_t scheduleSteps(ShellMachine& m, const std::vector<std::string>& steps, uint64_t start = 500'000,
                              uint64_t spacing = 300'000) {
  uint64_t t = start;
  for (const std::string& step : steps) {
    if (step.size() > 2 && step.front() == '<' && step.back() == '>') {
      std::istringstream words(step.substr(1, step.size() - 2));
      std::string word;
      words >> word;
      if (word == "wait") {
        uint64_t ms = 0;
        words >> ms;
        t += ms * 1000;
        continue;
      }
      if (word == "click") {
        uint16_t x = 0, y = 0;
        words >> x >> y;
        m.at(t, [&m, x, y] {
          m.machine().mouse().hostPlacePointer(x, y);
          m.machine().mouse().hostButtons(1);
          m.at(40'000, [&m] { m.machine().mouse().hostButtons(0); });
        });
      } else {
        m.pressAt(t, word.c_str());
      }
      t += spacing;
      continue;
    }
    for (const char c : step) {
      const uint8_t code = uint8_t(c);
      m.at(t, [&m, code] { m.machine().keyboard().hostType(code); });
      t += spacing;
    }
  }
  return t;
}

// Ends the program with exit code 99 when it still runs `limit` from now,
// so a test that would wait for ever fails instead; the limit lasts as long
// as the guard.
class RunLimit {
 public:
  RunLimit(ShellMachine& m, uint64_t limit) : armed_(std::make_shared<bool>(true)) {
    m.at(limit, [&m, armed = armed_] {
      if (*armed) m.machine().requestExit(99);
    });
  }
  ~RunLimit() { *armed_ = false; }
  RunLimit(const RunLimit&) = delete;
  RunLimit& operator=(const RunLimit&) = delete;

 private:
  std::shared_ptr<bool> armed_;
};

}  // namespace tarvo::shell::test
