// The 640 x 480 picture in a window: scaled by the largest whole factor that
// fits and centred (black around it), drawn straight into the window
// system's framebuffer, and only the rows that changed are sent again.
#pragma once

#include <cstdint>
#include <vector>

#include <SDL_rect.h>

struct SDL_Window;
struct SDL_Surface;

namespace tarvo::host {

class WindowPicture {
 public:
  WindowPicture() = default;
  WindowPicture(const WindowPicture&) = delete;
  WindowPicture& operator=(const WindowPicture&) = delete;
  ~WindowPicture();

  // Shows `rgb` (640 x 480, 0x00RRGGBB). Returns the number of picture rows
  // that were drawn (0 when nothing had changed or the window has no surface).
  int show(SDL_Window* window, const uint32_t* rgb);
  // Draws the last picture again, borders and all (after a change of size or
  // of full screen).
  void redraw(SDL_Window* window);
  // Sends the drawn picture to the window again (after an expose).
  void repaint(SDL_Window* window);
  // Where the picture lies in the surface it was last drawn on.
  SDL_Rect area() const { return SDL_Rect{x_, y_, w_, h_}; }

 private:
  bool prepare(SDL_Window* window);
  SDL_Rect draw(int top, int bottom);

  std::vector<uint32_t> shown_;  // the picture last shown
  SDL_Surface* surface_ = nullptr;
  int surfaceW_ = 0, surfaceH_ = 0;
  bool direct_ = false;               // the surface is 32-bit 0x00RRGGBB
  SDL_Surface* staging_ = nullptr;    // otherwise drawn here and converted
  int x_ = 0, y_ = 0, w_ = 0, h_ = 0;  // where the picture lies in the surface
  std::vector<int> sourceX_;          // source column of each surface column
};

}  // namespace tarvo::host
