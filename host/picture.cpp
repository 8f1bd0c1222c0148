#include "host/picture.h"

#include <SDL.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/scanout.h"

namespace tarvo::host {

namespace {
constexpr int kWidth = platform::Frame::kWidth;
constexpr int kHeight = platform::Frame::kHeight;
// Changed rows are sent in bands of at most this many rows, each as wide as
// its rows' changes together: a diagonal line becomes a staircase of small
// rectangles, not one as large as the screen.
constexpr int kBandRows = 16;
}  // namespace

WindowPicture::~WindowPicture() {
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
  // The largest size with the aspect kept; a window made for scale N gets N.
  if (int64_t(s->w) * kHeight > int64_t(s->h) * kWidth) {
    h_ = s->h;
    w_ = int(int64_t(s->h) * kWidth / kHeight);
  } else {
    w_ = s->w;
    h_ = int(int64_t(s->w) * kHeight / kWidth);
  }
  x_ = (s->w - w_) / 2;
  y_ = (s->h - h_) / 2;
  columnScale_ = w_ % kWidth == 0 ? w_ / kWidth : 0;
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

SDL_Rect WindowPicture::draw(int top, int bottom, int left, int right) {
  SDL_Surface* target = direct_ ? surface_ : staging_;
  // The surface rows and columns whose source lies in the area.
  const int first = (top * h_ + kHeight - 1) / kHeight;
  const int last = (bottom * h_ + kHeight - 1) / kHeight - 1;
  const int from = (left * w_ + kWidth - 1) / kWidth;
  const int to = (right * w_ + kWidth - 1) / kWidth;  // exclusive
  if (last < first || to <= from) return SDL_Rect{x_, y_, 0, 0};
  if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
  auto* pixels = static_cast<uint8_t*>(target->pixels);
  int previousSource = -1;
  uint32_t* previous = nullptr;
  for (int r = first; r <= last; ++r) {
    auto* row = reinterpret_cast<uint32_t*>(pixels + size_t(y_ + r) * size_t(target->pitch)) + x_;
    const int source = int(int64_t(r) * kHeight / h_);
    if (source == previousSource) {
      std::memcpy(row + from, previous + from, size_t(to - from) * sizeof(uint32_t));
    } else {
      const uint32_t* in = shown_.data() + size_t(source) * kWidth;
      if (columnScale_ == 1) {
        std::memcpy(row + from, in + from, size_t(to - from) * sizeof(uint32_t));
      } else if (columnScale_ > 1) {
        uint32_t* out = row + from;
        for (int x = from / columnScale_; x < to / columnScale_; ++x)
          for (int k = 0; k < columnScale_; ++k) *out++ = in[x];
      } else {
        for (int i = from; i < to; ++i) row[i] = in[sourceX_[size_t(i)]];
      }
    }
    previousSource = source;
    previous = row;
  }
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  SDL_Rect area{x_ + from, y_ + first, to - from, last - first + 1};
  if (!direct_) {
    SDL_Rect to2 = area;
    SDL_BlitSurface(staging_, &area, surface_, &to2);
  }
  return area;
}

bool WindowPicture::show(SDL_Window* window, const uint32_t* rgb) {
  if (!prepare(window)) return false;
  shown_.assign(rgb, rgb + size_t(kWidth) * kHeight);
  draw(0, kHeight, 0, kWidth);
  SDL_UpdateWindowSurface(window);
  return true;
}

namespace {

// Calls f(from, to) for each run of set bits in `blocks`, as pixel columns
// clipped to left..right - 1.
template <typename F>
void forEachRun(unsigned blocks, int left, int right, F f) {
  constexpr int kBlock = platform::FrameChanges::kBlockWidth;
  while (blocks) {
    const int a = std::countr_zero(blocks);
    const int b = std::countr_one(blocks >> a) + a;  // first block after the run
    blocks &= ~(((1u << (b - a)) - 1) << a);
    const int from = std::max(left, a * kBlock), to = std::min(right, b * kBlock);
    if (from < to) f(from, to);
  }
}

}  // namespace

int WindowPicture::show(SDL_Window* window, const uint32_t* rgb, const platform::FrameChanges& changes) {
  const bool fresh = shown_.empty() || SDL_GetWindowSurface(window) != surface_;
  if (fresh) return show(window, rgb) ? 1 : 0;
  if (!changes.any || !prepare(window)) return 0;
  rects_.clear();
  int y = 0;
  while (y < kHeight) {
    if (!changes.changed(y)) {
      ++y;
      continue;
    }
    const int top = y;
    int left = kWidth, right = 0;
    unsigned blocks = 0;
    for (; y < kHeight && y - top < kBandRows && changes.changed(y); ++y) {
      const size_t row = size_t(y) * kWidth;
      forEachRun(changes.blocks[size_t(y)], changes.left[size_t(y)], changes.right[size_t(y)],
                 [&](int from, int to) {
                   std::memcpy(shown_.data() + row + size_t(from), rgb + row + size_t(from),
                               size_t(to - from) * sizeof(uint32_t));
                 });
      left = std::min(left, int(changes.left[size_t(y)]));
      right = std::max(right, int(changes.right[size_t(y)]));
      blocks |= changes.blocks[size_t(y)];
    }
    forEachRun(blocks, left, right, [&](int from, int to) {
      const SDL_Rect area = draw(top, y, from, to);
      if (area.w > 0 && area.h > 0) rects_.push_back(area);
    });
  }
  if (rects_.empty()) return 0;
  SDL_UpdateWindowSurfaceRects(window, rects_.data(), int(rects_.size()));
  return int(rects_.size());
}

void WindowPicture::redraw(SDL_Window* window) {
  surface_ = nullptr;  // lay out and clear again
  if (shown_.empty()) shown_.assign(size_t(kWidth) * kHeight, 0);
  if (!prepare(window)) return;
  draw(0, kHeight, 0, kWidth);
  SDL_UpdateWindowSurface(window);
}

void WindowPicture::repaint(SDL_Window* window) {
  if (surface_ && SDL_GetWindowSurface(window) == surface_) {
    SDL_UpdateWindowSurface(window);
  } else {
    redraw(window);
  }
}

}  // namespace tarvo::host
