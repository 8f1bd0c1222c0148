#include "host/window/windowsystem.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace tarvo::host {

#if defined(SDL_VIDEO_DRIVER_X11) && defined(TARVO_HAVE_X11)
namespace {

// The window named by `property` of `w`, 0 when there is none.
Window windowProperty(Display* display, Window w, Atom property) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window result = 0;
  if (XGetWindowProperty(display, w, property, 0, 1, False, XA_WINDOW, &type, &format, &count,
                         &after, &data) == Success &&
      data && type == XA_WINDOW && format == 32 && count == 1)
    result = *reinterpret_cast<Window*>(data);
  if (data) XFree(data);
  return result;
}

}  // namespace
#endif

bool windowManagerRunning(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return true;
#if defined(SDL_VIDEO_DRIVER_X11) && defined(TARVO_HAVE_X11)
  if (info.subsystem == SDL_SYSWM_X11) {
    Display* display = info.info.x11.display;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const Window root = DefaultRootWindow(display);
    // A window manager that has ended leaves its root property behind; the
    // window it names then no longer says the same of itself.
    const Window child = windowProperty(display, root, check);
    if (!child) return false;
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const Window echo = windowProperty(display, child, check);
    XSync(display, False);
    XSetErrorHandler(previous);
    return echo == child;
  }
#endif
  return true;
}

}  // namespace tarvo::host
