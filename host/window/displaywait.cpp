/*
 * Sleeps in poll() on the X11 connection's descriptor, which the constructor gets through SDL.
 */
#include "host/window/displaywait.h"

#include <poll.h>
#include <SDL.h>
#include <SDL_syswm.h>

namespace tarvo::host {

DisplayWait::DisplayWait(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) fd_ = ConnectionNumber(info.info.x11.display);
#endif
}

bool DisplayWait::wait(int ms) const {
  pollfd p[2] = {{fd_, POLLIN, 0}, {extra_, POLLIN, 0}};
  // A signal makes poll() return -1, which counts as woken too.
  return ::poll(p, extra_ >= 0 ? 2 : 1, ms) != 0;
}

}  // namespace tarvo::host
