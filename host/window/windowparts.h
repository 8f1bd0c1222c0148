// The SDL window as the display and input parts of a real-time front end:
// the picture in the window, the speaker on the sound card, the host's
// keyboard and mouse as the PC's, Alt+Enter for full screen and Ctrl+F10 for
// the mouse mode.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>

#include "host/realtime.h"
#include "host/window/displaywait.h"
#include "host/window/picture.h"
#include "host/window/sound.h"

struct SDL_Window;
union SDL_Event;

namespace tarvo::host {

struct WindowOptions {
  int scale = 0;  // 0: the largest up to 2 that fits the desktop
  bool fullscreen = false;
  // Seamless (false): the shell's pointer stands where the host pointer is
  // over the picture. Capture: a click grabs the mouse and its motion reaches
  // the PC as mickeys only.
  bool mouseCapture = false;
  // The window's size when opened without full screen (0: from the scale).
  int width = 0, height = 0;
  // Where the window's state is kept when it closes (empty: nowhere).
  std::string statePath{};
};

class WindowParts final : public RealTimeDisplay, public RealTimeInput {
 public:
  // Opens the window; nullptr and `error` when there is no display.
  static std::unique_ptr<WindowParts> open(const WindowOptions& options, std::string& error);
  ~WindowParts() override;
  WindowParts(const WindowParts&) = delete;
  WindowParts& operator=(const WindowParts&) = delete;

  int show(const platform::Frame& frame, const platform::FrameChanges& changes) override;
  void showWhole(const platform::Frame& frame) override;
  void tone(uint32_t frequency, uint64_t nowUs) override;

  bool pump(platform::Machine& machine, ButtonHold& to) override;
  bool waitForEvent(int ms) override;
  // Under X11: the window system's connection.
  bool canWaitQuietly() const override { return display_->available(); }
  bool waitQuietly(int ms, int fd) override;
  bool eventsUnseen() const override { return touched_; }

  bool mouseCaptured() const { return captured_; }  // grabbed now
  bool captureMode() const { return captureMode_; }  // else seamless
  bool fullscreen() const { return fullscreen_; }
  int scale() const { return scale_; }
  // Where the picture lies in the window's surface.
  SDL_Rect pictureArea() const { return picture_.area(); }
  bool pictureShared() const { return picture_.shared(); }
  SDL_Window* sdlWindow() const { return window_; }

 private:
  WindowParts() = default;
  // Handles `e`; true when it used up `next` too (the text of a key).
  bool handle(platform::Machine& machine, HostInput& to, const SDL_Event& e, const SDL_Event* next);
  void typeText(HostInput& to, const char* utf8);
  void capture(HostInput& to, bool on);
  void setCaptureMode(platform::Machine& machine, HostInput& to, bool on);
  void releaseButtons(HostInput& to);
  // The picture pixel under window position (x, y), outside the picture too.
  int pictureX(int x) const;
  int pictureY(int y) const;
  void follow(HostInput& to, int x, int y, int dx, int dy);
  void toggleFullscreen();
  void updateTitle();
  void redraw();

  SDL_Window* window_ = nullptr;
  WindowPicture picture_;
  std::unique_ptr<SpeakerSound> sound_;
  std::unique_ptr<DisplayWait> display_;

  int scale_ = 1;
  bool fullscreen_ = false;
  bool ownFullscreen_ = false;  // full screen by covering the screen: no window manager
  SDL_Rect windowed_{};         // the window's place before that
  int windowedWidth_ = 0, windowedHeight_ = 0;  // its size when last not full screen
  std::string statePath_;
  bool captureMode_ = false;
  bool captured_ = false;
  bool touched_ = false;  // SDL talked to the window system since the last pump
  uint16_t buttons_ = 0;         // as the PC sees them
  uint16_t swallowedButtons_ = 0;  // the click that captured the mouse
  std::bitset<512> swallowedKeys_;  // keys whose going up the PC must not see
};

}  // namespace tarvo::host
