#include "host/window/picture.h"

#include <SDL.h>

#include <algorithm>
#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "host/window/sharedimage.h"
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

WindowPicture::WindowPicture() = default;

WindowPicture::~WindowPicture() {
  if (staging_) SDL_FreeSurface(staging_);
}

void WindowPicture::release() {
  image_.reset();
  noSharedImage_ = false;
  surface_ = nullptr;
}

// Where the picture is drawn for the window as it is now: an image shared
// with the X server where there can be one, SDL's framebuffer otherwise.
SDL_Surface* WindowPicture::currentSurface(SDL_Window* window) {
  if (!noSharedImage_) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (!image_ || image_->surface()->w != w || image_->surface()->h != h) {
      image_.reset();
      image_ = SharedImage::open(window, w, h);
      noSharedImage_ = !image_;
    }
    if (image_) return image_->surface();
  }
  return SDL_GetWindowSurface(window);
}

bool WindowPicture::shared() const { return image_ && surface_ == image_->surface(); }

void WindowPicture::send(SDL_Window* window, const SDL_Rect* rects, int count) {
  if (shared()) image_->send(rects, count);
  else if (rects) SDL_UpdateWindowSurfaceRects(window, rects, count);
  else SDL_UpdateWindowSurface(window);
}

bool WindowPicture::mayHaveReadEvents() const { return !shared() || image_->eventsQueued(); }

// Lays the picture out for the window's current surface. A new surface
// (first use, new size) is cleared to black.
WindowPicture::Layout WindowPicture::prepare(SDL_Window* window) {
  SDL_Surface* s = currentSurface(window);
  if (!s || s->w <= 0 || s->h <= 0) return Layout::kNone;
  if (s == surface_ && s->w == surfaceW_ && s->h == surfaceH_) return Layout::kSame;
  surface_ = s;
  surfaceW_ = s->w;
  surfaceH_ = s->h;
  // Whole factors keep every pixel the same size; only a surface smaller
  // than the picture gets it shrunk, with its aspect kept.
  if (const int factor = std::min(s->w / kWidth, s->h / kHeight); factor >= 1) {
    w_ = kWidth * factor;
    h_ = kHeight * factor;
  } else if (int64_t(s->w) * kHeight > int64_t(s->h) * kWidth) {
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
  if (!direct_ && !staging_) {
    surface_ = nullptr;  // tried again next time, not drawn without its staging
    return Layout::kNone;
  }
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
  if (staging_) SDL_FillRect(staging_, nullptr, 0);
  return Layout::kNew;
}

SDL_Rect WindowPicture::areaOf(int top, int bottom, int left, int right) const {
  const int first = (top * h_ + kHeight - 1) / kHeight;
  const int last = (bottom * h_ + kHeight - 1) / kHeight;  // exclusive
  const int from = (left * w_ + kWidth - 1) / kWidth;
  const int to = (right * w_ + kWidth - 1) / kWidth;
  return SDL_Rect{x_ + from, y_ + first, std::max(0, to - from), std::max(0, last - first)};
}

void WindowPicture::scale(int top, int bottom, int left, int right) {
  SDL_Surface* target = direct_ ? surface_ : staging_;
  const SDL_Rect a = areaOf(top, bottom, left, right);
  if (a.w <= 0 || a.h <= 0) return;
  const int from = a.x - x_, to = from + a.w;
  auto* pixels = static_cast<uint8_t*>(target->pixels);
  int previousSource = -1;
  uint32_t* previous = nullptr;
  for (int r = a.y - y_; r < a.y - y_ + a.h; ++r) {
    auto* row = reinterpret_cast<uint32_t*>(pixels + size_t(y_ + r) * size_t(target->pitch)) + x_;
    const int source = int(int64_t(r) * kHeight / h_);
    if (source == previousSource) {
      std::memcpy(row + from, previous + from, size_t(to - from) * sizeof(uint32_t));
    } else {
      const uint32_t* in = source_ + size_t(source) * kWidth;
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
}

void WindowPicture::drawAll(SDL_Window* window) {
  SDL_Surface* target = direct_ ? surface_ : staging_;
  if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
  scale(0, kHeight, 0, kWidth);
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (!direct_) {
    SDL_Rect a = areaOf(0, kHeight, 0, kWidth), to = a;
    SDL_BlitSurface(staging_, &a, surface_, &to);
  }
  send(window, nullptr, 0);
}

bool WindowPicture::show(SDL_Window* window, const uint32_t* rgb) {
  if (prepare(window) == Layout::kNone) return false;
  showAll(window, rgb);
  return true;
}

void WindowPicture::showAll(SDL_Window* window, const uint32_t* rgb) {
  shown_.assign(rgb, rgb + size_t(kWidth) * kHeight);
  source_ = shown_.data();
  drawAll(window);
}

namespace {

// Calls f(from, to) for each run of set bits from..to - 1 in the 80-bit mask;
// runs less than `gap` bits apart are taken as one.
template <typename F>
void forEachRun(uint64_t low, uint16_t high, int gap, F f) {
  int runFrom = -1, runTo = -1;
  auto run = [&](int from, int to) {
    if (runTo >= 0 && from - runTo < gap) {
      runTo = to;
      return;
    }
    if (runTo >= 0) f(runFrom, runTo);
    runFrom = from;
    runTo = to;
  };
  // A run may go on from the low word into the high one.
  int carried = -1;  // start of a run reaching bit 63
  for (int word = 0; word < 2; ++word) {
    uint64_t bits = word == 0 ? low : high;
    const int base = 64 * word;
    while (bits) {
      const int a = std::countr_zero(bits);
      const int length = std::countr_one(bits >> a);
      bits = a + length >= 64 ? 0 : bits & ~((uint64_t(1) << (a + length)) - 1);
      int from = base + a;
      if (carried >= 0) {
        if (a == 0) from = carried;
        else run(carried, 64);
        carried = -1;
      }
      if (word == 0 && a + length == 64) {
        carried = from;
        continue;
      }
      run(from, base + a + length);
    }
    if (word == 0 && carried >= 0 && !(high & 1)) {
      run(carried, 64);
      carried = -1;
    }
  }
  if (runTo >= 0) f(runFrom, runTo);
}

}  // namespace

int WindowPicture::show(SDL_Window* window, const uint32_t* rgb, const platform::FrameChanges& changes) {
  const Layout layout = prepare(window);
  if (layout == Layout::kNone) return -1;
  if (!source_ || layout == Layout::kNew) {
    showAll(window, rgb);
    return 1;
  }
  if (!changes.any) return 0;
  if (source_ != rgb) {
    // The parts not changed are as in the copy; from now on they are read
    // from the caller's picture.
    source_ = rgb;
    shown_.clear();
    shown_.shrink_to_fit();
  }
  // Each changed run of a line is scaled on its own; the window system is
  // sent bands of lines, with runs close together in one rectangle.
  constexpr int kGapBytes = 8;
  SDL_Surface* target = direct_ ? surface_ : staging_;
  if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
  rects_.clear();
#ifdef __SSE2__
  bool streamed = false;
#endif
  int y = 0;
  while (y < kHeight) {
    if (!changes.changed(y)) {
      ++y;
      continue;
    }
    const int top = y;
    uint64_t bandLow = 0;
    uint16_t bandHigh = 0;
    for (; y < kHeight && y - top < kBandRows && changes.changed(y); ++y) {
      const size_t i = size_t(y);
      const uint32_t* in = rgb + i * kWidth;
      // The surface rows that show line y.
      const int first = (y * h_ + kHeight - 1) / kHeight, last = ((y + 1) * h_ + kHeight - 1) / kHeight;
      uint32_t* out[8];
      const int rows = std::min(last - first, 8);
      for (int r = 0; r < rows; ++r)
        out[r] = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target->pixels) +
                                             size_t(y_ + first + r) * size_t(target->pitch)) + x_;
      forEachRun(changes.low[i], changes.high[i], 2, [&](int a, int b) {
        const int from = std::max(8 * a, int(changes.left[i])), to = std::min(8 * b, int(changes.right[i]));
        if (from >= to) return;
        if (columnScale_ < 1 || rows != last - first) {
          scale(y, y + 1, from, to);
          return;
        }
        // Whole-number scales: each pixel read once and written n x n.
        const int n = columnScale_;
        if (n == 2 && rows == 2) {
          uint32_t* a = out[0];
          uint32_t* b = out[1];
          int x = from;
#ifdef __SSE2__
          // The window system last read these lines on another processor:
          // they are streamed out instead of fetched first to be written.
          const uintptr_t pa = reinterpret_cast<uintptr_t>(a), pb = reinterpret_cast<uintptr_t>(b);
          if (direct_ && ((pa | pb) & 7) == 0 && ((pa ^ pb) & 15) == 0) {
            for (; x < to && (reinterpret_cast<uintptr_t>(a + 2 * x) & 15) != 0; ++x)
              a[2 * x] = a[2 * x + 1] = b[2 * x] = b[2 * x + 1] = in[x];
            for (; x + 2 <= to; x += 2) {
              const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + x));
              const __m128i doubled = _mm_unpacklo_epi32(two, two);
              _mm_stream_si128(reinterpret_cast<__m128i*>(a + 2 * x), doubled);
              _mm_stream_si128(reinterpret_cast<__m128i*>(b + 2 * x), doubled);
            }
            streamed = true;
          }
#endif
          for (; x < to; ++x) {
            const uint32_t v = in[x];
            a[2 * x] = a[2 * x + 1] = b[2 * x] = b[2 * x + 1] = v;
          }
        } else if (n == 1 && rows == 1) {
          std::memcpy(out[0] + from, in + from, size_t(to - from) * sizeof(uint32_t));
        } else {
          for (int x = from; x < to; ++x) {
            const uint32_t v = in[x];
            for (int r = 0; r < rows; ++r)
              for (int k = 0; k < n; ++k) out[r][x * n + k] = v;
          }
        }
      });
      bandLow |= changes.low[i];
      bandHigh = uint16_t(bandHigh | changes.high[i]);
    }
    forEachRun(bandLow, bandHigh, kGapBytes, [&](int a, int b) {
      const SDL_Rect r = areaOf(top, y, 8 * a, 8 * b);
      if (r.w > 0 && r.h > 0) rects_.push_back(r);
    });
  }
#ifdef __SSE2__
  if (streamed) _mm_sfence();  // in memory before the window system reads it
#endif
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (!direct_) {
    for (SDL_Rect r : rects_) {
      SDL_Rect to = r;
      SDL_BlitSurface(staging_, &r, surface_, &to);
    }
  }
  if (rects_.empty()) return 0;
  send(window, rects_.data(), int(rects_.size()));
  return int(rects_.size());
}

void WindowPicture::redraw(SDL_Window* window) {
  surface_ = nullptr;  // lay out and clear again
  if (!source_) {
    shown_.assign(size_t(kWidth) * kHeight, 0);
    source_ = shown_.data();
  }
  if (prepare(window) == Layout::kNone) return;
  drawAll(window);
}

void WindowPicture::repaint(SDL_Window* window) {
  if (surface_ && currentSurface(window) == surface_) {
    send(window, nullptr, 0);
  } else {
    redraw(window);
  }
}

}  // namespace tarvo::host
