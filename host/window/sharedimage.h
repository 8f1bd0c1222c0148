// The window's picture in memory shared with the X server, sent without
// waiting for the server to answer. SDL's own framebuffer waits for a round
// trip after each update, which costs a second wake-up per frame; here the
// next frame's changes are sent again anyway, so a part the server read
// while it was being redrawn is put right by the next update.
#pragma once

#include <memory>

#include <SDL_rect.h>

struct SDL_Window;
struct SDL_Surface;

namespace tarvo::host {

class SharedImage {
 public:
  // An image of w x h pixels for `window`; null where the window is not an
  // X11 window or the server cannot share memory with this process (over a
  // network) or its pixels are not 32-bit 0x00RRGGBB.
  static std::unique_ptr<SharedImage> open(SDL_Window* window, int w, int h);
  ~SharedImage();
  SharedImage(const SharedImage&) = delete;
  SharedImage& operator=(const SharedImage&) = delete;

  // The pixels, to draw into.
  SDL_Surface* surface() const { return surface_; }
  // Sends these parts (all of it without `rects`) to the window.
  void send(const SDL_Rect* rects, int count);
  // True when Xlib holds events read off the connection while sending,
  // which waiting on the connection would not see.
  bool eventsQueued() const;

  struct Parts;

 private:
  SharedImage(std::unique_ptr<Parts> parts, SDL_Surface* surface);
  std::unique_ptr<Parts> parts_;
  SDL_Surface* surface_ = nullptr;
};

}  // namespace tarvo::host
