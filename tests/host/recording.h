// A HostInput that notes what it is handed, for tests of the front ends.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host/hostinput.h"
#include "platform/machine.h"

namespace tarvo::host::test {

class RecordingInput final : public HostInput {
 public:
  explicit RecordingInput(platform::Machine& m) : m_(m) {}
  std::vector<std::string> log;    // "down 1D", "type a", "buttons 1", ...
  std::vector<std::string> timed;  // the same, after the machine time in ms: "10 down 1D"

  void keyDown(platform::ScanKey k) override { note("down " + hex(k)); }
  void keyUp(platform::ScanKey k) override { note("up " + hex(k)); }
  void typeCharacter(uint8_t c) override { note("type " + std::string(1, char(c))); }
  void placePointer(uint16_t x, uint16_t y) override {
    note("place " + std::to_string(x) + "," + std::to_string(y));
  }
  void buttons(uint16_t mask) override { note("buttons " + std::to_string(mask)); }
  void motion(int dx, int dy) override {
    note("motion " + std::to_string(dx) + "," + std::to_string(dy));
  }
  void follow(int x, int y, int dx, int dy) override {
    note("follow " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(dx) + "," +
         std::to_string(dy));
  }
  void broadcast(const std::string& text) override { note("broadcast " + text); }

 private:
  static std::string hex(platform::ScanKey k) {
    char s[8];
    std::snprintf(s, sizeof s, "%s%02X", k.extended ? "E0 " : "", k.code);
    return s;
  }
  void note(const std::string& what) {
    log.push_back(what);
    timed.push_back(std::to_string(m_.now() / 1000) + " " + what);
  }
  platform::Machine& m_;
};

}  // namespace tarvo::host::test
