// Waiting on the window system's connection itself: a quiet way for an idle
// window to sleep until the next host event, without SDL looking through its
// event sources on every wake-up.
#pragma once

struct SDL_Window;

namespace tarvo::host {

class DisplayWait {
 public:
  // Finds the connection of `window`'s window system (X11 only; elsewhere
  // there is none and the caller waits through SDL).
  explicit DisplayWait(SDL_Window* window);
  bool available() const { return fd_ >= 0; }
  // A further descriptor to wake for (-1: none), such as a listening socket.
  void watch(int fd) { extra_ = fd; }
  // Sleeps up to `ms` milliseconds; true when the connection or the watched
  // descriptor has something to read or a signal came, false when the time
  // ran out.
  bool wait(int ms) const;

 private:
  int fd_ = -1;
  int extra_ = -1;
};

}  // namespace tarvo::host
