// The emulated screen kept apart from the relay, in a child process fed
// through a socket: whatever the emulator does with a command's output
// (crash, loop for ever, crawl), the relay goes on unslowed, and the picture
// falls back to the plain text of the last output.
#pragma once

#include <sys/types.h>

#include <string>

namespace tarvo::launcher {

class Emulator {
 public:
  Emulator() = default;
  ~Emulator();
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  // Starts the child with a screen of this size. Any process started later
  // inherits nothing of it.
  void start(int rows, int columns);
  // Never blocks: what the child has not taken yet waits here.
  void feed(const char* bytes, size_t length);
  void resize(int rows, int columns);

  // The descriptor to wait on for writing while output waits, else -1.
  int waitingFd() const;
  // Passes on what waits; an emulator that has taken nothing for too long,
  // or has too much waiting, is given up.
  void flush(long long nowMs);

  // 80 x 25 bytes of code page 437: the emulator's picture when it gives it
  // in time, else the plain text of the last output. Ends the child.
  std::string picture();

 private:
  void send(char kind, const char* payload, size_t length);
  void giveUp(const char* why);
  bool answer(std::string& picture);

  pid_t child_ = -1;
  int socket_ = -1;
  std::string waiting_;  // framed messages the child has not taken yet
  std::string tail_;     // the last output, for the plain-text picture
  bool tailCut_ = false;
  long long lastTaken_ = 0;
  const char* lost_ = nullptr;  // why the emulator was given up
};

}  // namespace tarvo::launcher
