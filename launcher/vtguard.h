// What stands between a command's output and libvterm 0.1.4: it passes on
// what changes the screen's cells, rewritten into a plain form that keeps
// clear of the library's faults. A control sequence of more than 16
// parameters overruns its array (a true-colour SGR is split instead), a C1
// control that comes as UTF-8 moves the cursor backwards, a repeat before
// any character loops for ever, a final byte after intermediates can open a
// sequence unseen. Strings (titles, a device's data) change no cell and are
// left out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::launcher {

class VtGuard {
 public:
  // Appends to `out` what the emulator is to get for `bytes`, which may end
  // inside a sequence: its rest comes with the next call. `restores` gets
  // the offsets in `out` after which the cursor may have come back to where
  // it was saved, outside the screen when that has shrunk since: libvterm
  // writes there next unless it is moved back in first.
  void pass(std::string_view bytes, std::string& out, std::vector<size_t>& restores);
  // The screen's size bounds what one repeat writes.
  void resize(int rows, int columns);

 private:
  enum class State { Ground, Escape, Csi, CsiIgnore, String, StringEscape };

  void step(unsigned char c, std::string& out);
  void ground(unsigned char c, std::string& out);
  void endCharacter(std::string& out);
  void graphic(std::string_view character, std::string& out);
  void control(unsigned char c, std::string& out);
  void escape(unsigned char c, std::string& out);
  void csi(unsigned char c, std::string& out);
  void dispatchCsi(unsigned char final, std::string& out);
  void string(unsigned char c, std::string& out);
  // A byte that acts in the middle of a sequence or cuts it short; false for
  // any other.
  bool inSequenceControl(unsigned char c, std::string& out);

  State state_ = State::Ground;
  // A UTF-8 character that is still coming.
  std::string pending_;
  size_t pendingLength_ = 0;
  // The character just shown, for a repeat.
  std::string lastGraphic_;
  int cells_ = 80 * 25;

  // The sequence being read.
  std::string intermediates_, parameters_;
  char leader_ = 0;
  bool oscString_ = false;
  bool restored_ = false;  // the sequence just passed on may restore the cursor
};

}  // namespace tarvo::launcher
