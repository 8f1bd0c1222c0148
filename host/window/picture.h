// The 640 x 480 picture in a window: scaled by the largest whole factor that
// fits and centred (black around it), drawn straight into memory the window
// system reads (an image shared with the X server, or SDL's framebuffer);
// after the first picture only the parts that changed are scaled and sent
// again.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <SDL_rect.h>

struct SDL_Window;
struct SDL_Surface;

namespace tarvo::platform {
struct FrameChanges;
}

namespace tarvo::host {

class SharedImage;

class WindowPicture {
 public:
  WindowPicture();
  WindowPicture(const WindowPicture&) = delete;
  WindowPicture& operator=(const WindowPicture&) = delete;
  ~WindowPicture();

  // Shows all of `rgb` (640 x 480, 0x00RRGGBB). False when the window has no
  // surface.
  bool show(SDL_Window* window, const uint32_t* rgb);
  // Shows the parts of `rgb` that `changes` names (all of it the first time
  // and after a new surface). Returns the number of rectangles sent to the
  // window system: 0 when nothing changed, -1 when the window has no
  // surface (nothing was shown).
  int show(SDL_Window* window, const uint32_t* rgb, const platform::FrameChanges& changes);
  // Draws the last picture again, borders and all (after a change of size or
  // of full screen).
  void redraw(SDL_Window* window);
  // Sends the drawn picture to the window again (after an expose).
  void repaint(SDL_Window* window);
  // Lets go of what the window system holds for the picture; before the
  // window goes.
  void release();
  // False when sending cannot have read events off the window system's
  // connection that a wait on it would miss.
  bool mayHaveReadEvents() const;
  // True while the picture goes through an image shared with the X server.
  bool shared() const;
  // Where the picture lies in the surface it was last drawn on.
  SDL_Rect area() const { return SDL_Rect{x_, y_, w_, h_}; }

 private:
  enum class Layout { kNone, kSame, kNew };  // no surface; as before; laid out afresh
  Layout prepare(SDL_Window* window);
  // Copies all of `rgb` and draws it on the prepared surface.
  void showAll(SDL_Window* window, const uint32_t* rgb);
  SDL_Surface* currentSurface(SDL_Window* window);
  // Sends the given parts of the surface (all of it without `rects`).
  void send(SDL_Window* window, const SDL_Rect* rects, int count);
  // The surface area that shows the picture's rows top..bottom - 1, columns
  // left..right - 1.
  SDL_Rect areaOf(int top, int bottom, int left, int right) const;
  // Scales that part of the picture into the surface (locked).
  void scale(int top, int bottom, int left, int right);
  // Scales all of it and sends it.
  void drawAll(SDL_Window* window);

  // The picture last shown: a copy of a whole picture given, or, after
  // changed parts, the caller's picture itself (it outlives the window and
  // is not copied again for each change).
  std::vector<uint32_t> shown_;
  const uint32_t* source_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  int surfaceW_ = 0, surfaceH_ = 0;
  bool direct_ = false;               // the surface is 32-bit 0x00RRGGBB
  SDL_Surface* staging_ = nullptr;    // otherwise drawn here and converted
  int x_ = 0, y_ = 0, w_ = 0, h_ = 0;  // where the picture lies in the surface
  int columnScale_ = 0;               // surface columns per picture column, 0 if not whole
  std::vector<int> sourceX_;          // source column of each surface column
  std::vector<SDL_Rect> rects_;
  std::unique_ptr<SharedImage> image_;
  bool noSharedImage_ = false;        // the window system shares no memory with us
};

}  // namespace tarvo::host
