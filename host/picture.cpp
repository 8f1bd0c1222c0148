/*
 * Keeps a copy of the last picture and scales it into the window's surface, redrawing only the
 * span of rows that differ. prepare() must succeed before draw(), since it sets the layout, column
 * table and target that draw() relies on. Pixels go straight to the surface when its format
 * matches the input, otherwise through a staging surface that a blit converts. Drawing alone shows
 * nothing until show() or redraw() updates the window.
 */
#include "host/picture.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/scanout.h"

namespace tarvo::host {

namespace {
constexpr int kWidth = platform::Frame::kWidth;
constexpr int kHeight = platform::Frame::kHeight;
}  // namespace

WindowPicture::~WindowPicture() {
  // Only the staging surface is owned here; the window's surface belongs to SDL.
  if (staging_) SDL_FreeSurface(staging_);
}

// Lays the picture out for the window's current surface; true when it has one.
// A new surface (first use, new size) is cleared to black.
bool WindowPicture::prepare(SDL_Window* window) {
  SDL_Surface* s = SDL_GetWindowSurface(window);
  if (!s || s->w <= 0 || s->h <= 0) return false;
  if (s == surface_ && s->w == surfaceW_ && s->h == surfaceH_) return true;
  surface_ = s;
  surfaceW_ = s->w;
  surfaceH_ = s->h;
  // Whole factors keep every pixel the same size; only a surface smaller
  // than the picture gets it shrunk, with its aspect kept.
  if (const int factor = std::min(s->w / kWidth, s->h / kHeight); factor >= 1) {
    w_ = kWidth * factor;
    h_ = kHeight * factor;
  } else if (int64_t(s->w) * kHeight > int64_t(s->h) * kWidth) {
    // Height limits: a 600 x 400 surface gives factor 0 and 288000 > 256000, so the picture
    // becomes 533 x 400.
    h_ = s->h;
    w_ = int(int64_t(s->h) * kWidth / kHeight);
  } else {
    w_ = s->w;
    h_ = int(int64_t(s->w) * kHeight / kWidth);
  }
  x_ = (s->w - w_) / 2;
  y_ = (s->h - h_) / 2;
  sourceX_.resize(size_t(w_));
  for (int i = 0; i < w_; ++i) sourceX_[size_t(i)] = int(int64_t(i) * kWidth / w_);
  direct_ = s->format->BytesPerPixel == 4 && s->format->Rmask == 0xFF0000 &&
            s->format->Gmask == 0xFF00 && s->format->Bmask == 0xFF;
  if (staging_) SDL_FreeSurface(staging_);
  staging_ = direct_ ? nullptr
                     : SDL_CreateRGBSurfaceWithFormat(0, s->w, s->h, 32, SDL_PIXELFORMAT_RGB888);
  if (!direct_ && !staging_) return false;
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
  if (staging_) SDL_FillRect(staging_, nullptr, 0);
  return true;
}

// Draws the picture's rows top..bottom (inclusive); returns the surface area
// they cover.
SDL_Rect WindowPicture::draw(int top, int bottom) {
  SDL_Surface* target = direct_ ? surface_ : staging_;
  // The surface rows whose source row lies in top..bottom.
  const int first = (top * h_ + kHeight - 1) / kHeight;
  // Both ends round up: at height 960, row 10 covers 20..21; at height 240, row 11 gives 6..5, an
  // empty span, because only even rows are sampled.
  const int last = ((bottom + 1) * h_ + kHeight - 1) / kHeight - 1;
  if (last < first) return SDL_Rect{x_, y_, 0, 0};
  if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
  auto* pixels = static_cast<uint8_t*>(target->pixels);
  int previousSource = -1;
  uint32_t* previous = nullptr;
  for (int r = first; r <= last; ++r) {
    // The pitch counts bytes, so it is applied before the cast; x_ counts pixels, so after it.
    auto* row = reinterpret_cast<uint32_t*>(pixels + size_t(y_ + r) * size_t(target->pitch)) + x_;
    const int source = int(int64_t(r) * kHeight / h_);
    // Source rows never decrease, so remembering one row is enough to copy repeats when enlarging.
    if (source == previousSource) {
      std::memcpy(row, previous, size_t(w_) * sizeof(uint32_t));
    } else {
      const uint32_t* in = shown_.data() + size_t(source) * kWidth;
      for (int i = 0; i < w_; ++i) row[i] = in[sourceX_[size_t(i)]];
    }
    previousSource = source;
    previous = row;
  }
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  SDL_Rect area{x_, y_ + first, w_, last - first + 1};
  if (!direct_) {
    // SDL_BlitSurface overwrites its destination rectangle with the clipped result; a copy keeps
    // `area` intact for the caller.
    SDL_Rect to = area;
    SDL_BlitSurface(staging_, &area, surface_, &to);
  }
  return area;
}

int WindowPicture::show(SDL_Window* window, const uint32_t* rgb) {
  // Must be worked out before prepare(), which replaces surface_.
  const bool fresh = shown_.empty() || SDL_GetWindowSurface(window) != surface_;
  if (!prepare(window)) return 0;
  const size_t rowBytes = kWidth * sizeof(uint32_t);
  int top = 0, bottom = kHeight - 1;
  if (!fresh && shown_.size() == size_t(kWidth) * kHeight) {
    auto same = [&](int row) {
      return !std::memcmp(&shown_[size_t(row) * kWidth], rgb + size_t(row) * kWidth, rowBytes);
    };
    while (top < kHeight && same(top)) ++top;
    // From here row `top` differs, so the upward scan stops there at the latest.
    if (top == kHeight) return 0;
    while (same(bottom)) --bottom;
  }
  shown_.assign(rgb, rgb + size_t(kWidth) * kHeight);
  SDL_Rect area = draw(top, bottom);
  // A new surface is sent whole so that its black borders reach the window too.
  if (fresh) {
    SDL_UpdateWindowSurface(window);
  } else {
    SDL_UpdateWindowSurfaceRects(window, &area, 1);
  }
  return bottom - top + 1;
}

void WindowPicture::redraw(SDL_Window* window) {
  surface_ = nullptr;  // lay out and clear again
  if (shown_.empty()) shown_.assign(size_t(kWidth) * kHeight, 0);
  if (!prepare(window)) return;
  draw(0, kHeight - 1);
  SDL_UpdateWindowSurface(window);
}

void WindowPicture::repaint(SDL_Window* window) {
  // The same surface still holds the drawn pixels, so sending them again is enough.
  if (surface_ && SDL_GetWindowSurface(window) == surface_) {
    SDL_UpdateWindowSurface(window);
  } else {
    redraw(window);
  }
}

}  // namespace tarvo::host
