/*
 * Lets this process and the X server map the same block of memory, so an update is a request
 * naming a rectangle, not a transfer of pixels. open() goes step by step and returns null at the
 * first step that fails; Parts then undoes what has been done so far. Requests go over the
 * connection SDL itself opened. Built without X11 or its shared memory extension, open() gives
 * null for any window.
 */
#include "host/window/sharedimage.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11) && defined(TARVO_HAVE_XSHM)
#define TARVO_SHARED_IMAGE 1
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#endif

namespace tarvo::host {

#ifdef TARVO_SHARED_IMAGE

namespace {

// An X error handler gets no argument of the caller's, so the count lives here and withoutErrors()
// resets it.
int errorsSeen = 0;
int countError(Display*, XErrorEvent*) {
  ++errorsSeen;
  return 0;
}

// Runs `f` with the server's errors counted instead of ending the program;
// true when it caused none.
template <typename F>
bool withoutErrors(Display* display, F f) {
  XSync(display, False);  // errors of earlier requests are not ours to catch
  errorsSeen = 0;
  // The handler holds for the whole process and errors arrive late, so the second XSync has to
  // bring them in before the previous handler is put back.
  XErrorHandler previous = XSetErrorHandler(countError);
  f();
  XSync(display, False);
  XSetErrorHandler(previous);
  return errorsSeen == 0;
}

}  // namespace

struct SharedImage::Parts {
  Display* display = nullptr;
  Window window = 0;
  XShmSegmentInfo shm{};
  bool attached = false;
  XImage* image = nullptr;
  GC gc = nullptr;

  ~Parts() {
    // The server lets go of the segment after the updates sent before.
    if (display && (gc || attached)) {
      withoutErrors(display, [&] {
        if (gc) XFreeGC(display, gc);
        if (attached) XShmDetach(display, &shm);
      });
    }
    if (image) {
      image->data = nullptr;  // the shared memory is let go of below
      XDestroyImage(image);
    }
    if (shm.shmaddr) shmdt(shm.shmaddr);
  }
};

std::unique_ptr<SharedImage> SharedImage::open(SDL_Window* window, int w, int h) {
  if (w <= 0 || h <= 0) return nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  Display* display = info.info.x11.display;
  if (!XShmQueryExtension(display)) return nullptr;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, info.info.x11.window, &attributes)) return nullptr;
  const Visual* v = attributes.visual;
  if (attributes.depth != 24 || v->red_mask != 0xFF0000 || v->green_mask != 0xFF00 || v->blue_mask != 0xFF)
    return nullptr;

  auto parts = std::make_unique<Parts>();
  Parts& p = *parts;
  p.image = XShmCreateImage(display, attributes.visual, 24, ZPixmap, nullptr, &p.shm, unsigned(w), unsigned(h));
  if (!p.image || p.image->bits_per_pixel != 32 || p.image->byte_order != LSBFirst) return nullptr;
  p.shm.shmid = shmget(IPC_PRIVATE, size_t(p.image->bytes_per_line) * size_t(h), IPC_CREAT | 0600);
  if (p.shm.shmid < 0) return nullptr;
  void* at = shmat(p.shm.shmid, nullptr, 0);
  // shmat reports failure as -1, not null. The segment would outlive the process if it were not
  // removed here.
  if (at == reinterpret_cast<void*>(-1)) {
    shmctl(p.shm.shmid, IPC_RMID, nullptr);
    return nullptr;
  }
  p.shm.shmaddr = p.image->data = static_cast<char*>(at);
  p.shm.readOnly = True;
  // Set only now: after the earlier returns the destructor finds no display and sends the server
  // nothing.
  p.display = display;
  p.window = info.info.x11.window;
  // A server on another machine cannot attach: its error is caught here.
  const bool attached = withoutErrors(display, [&] { p.attached = XShmAttach(display, &p.shm); });
  // Removed now, the segment lasts only as long as both sides keep it.
  shmctl(p.shm.shmid, IPC_RMID, nullptr);
  // XShmAttach can return true although the server refuses afterwards. Clearing the flag keeps the
  // destructor from detaching what was never attached.
  if (!attached || !p.attached) {
    p.attached = false;
    return nullptr;
  }
  p.gc = XCreateGC(display, p.window, 0, nullptr);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(p.image->data, w, h, 32, p.image->bytes_per_line,
                                                            SDL_PIXELFORMAT_RGB888);
  if (!p.gc || !surface) return nullptr;
  return std::unique_ptr<SharedImage>(new SharedImage(std::move(parts), surface));
}

void SharedImage::send(const SDL_Rect* rects, int count) {
  Parts& p = *parts_;
  if (!rects) {
    XShmPutImage(p.display, p.window, p.gc, p.image, 0, 0, 0, 0, unsigned(surface_->w), unsigned(surface_->h),
                 False);
  }
  for (int i = 0; rects && i < count; ++i) {
    const SDL_Rect& r = rects[i];
    // Source and target offsets are equal, since the image is laid out like the window.
    XShmPutImage(p.display, p.window, p.gc, p.image, r.x, r.y, r.x, r.y, unsigned(r.w), unsigned(r.h), False);
  }
  XFlush(p.display);
}

// QueuedAlready looks only at what Xlib already holds and reads nothing from the connection.
bool SharedImage::eventsQueued() const { return XEventsQueued(parts_->display, QueuedAlready) > 0; }

#else

struct SharedImage::Parts {};

std::unique_ptr<SharedImage> SharedImage::open(SDL_Window*, int, int) { return nullptr; }
void SharedImage::send(const SDL_Rect*, int) {}
bool SharedImage::eventsQueued() const { return false; }

#endif

SharedImage::SharedImage(std::unique_ptr<Parts> parts, SDL_Surface* surface)
    : parts_(std::move(parts)), surface_(surface) {}

// The surface only borrows the shared pixels, so it goes here, before parts_ unmaps them.
SharedImage::~SharedImage() {
  if (surface_) SDL_FreeSurface(surface_);
}

}  // namespace tarvo::host
