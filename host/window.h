// The window front end: the picture in an SDL window, the host's keyboard and
// mouse as the PC's, the speaker on the sound card, the real clock.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "host/displaywait.h"
#include "host/hostinput.h"
#include "host/picture.h"
#include "host/scriptrunner.h"
#include "host/sound.h"
#include "platform/hostlink.h"

struct SDL_Window;
union SDL_Event;

namespace tarvo::platform {
struct Frame;
}

namespace tarvo::host {

class BroadcastChannel;

struct WindowOptions {
  int scale = 0;  // 0: the largest up to 2 that fits the desktop
  bool fullscreen = false;
  // Seamless (false): the shell's pointer stands where the host pointer is
  // over the picture. Capture: a click grabs the mouse and its motion reaches
  // the PC as mickeys only.
  bool mouseCapture = false;
};

class WindowFrontEnd final : public platform::HostLink {
 public:
  static constexpr uint64_t kPumpIntervalUs = 1'000;
  // A second after the last host event the window is quiet: it then waits on
  // the window system's connection and looks through SDL's other event
  // sources (pushed events, input methods) only every 250 ms; a signal wakes
  // it at once.
  static constexpr uint64_t kQuietAfterUs = 1'000'000;
  static constexpr uint64_t kQuietPumpIntervalUs = 250'000;
  static constexpr uint64_t kFrameIntervalUs = 16'667;  // at most 60 frames a second
  // A changed picture is shown when the program next waits, so that what it
  // draws at one go (a saver's step) is shown whole; while it goes on
  // drawing without a wait, after this long. A picture that stood still for
  // kStillUs is shown at its first change, so a key shows its answer at once.
  static constexpr uint64_t kBusyPresentUs = 1'000;
  static constexpr uint64_t kStillUs = 100'000;
  // A button goes up no sooner than this after it went down, so that the
  // program's polls see even a touchpad's tap.
  static constexpr uint64_t kShortestPressUs = 40'000;

  // Opens the window; nullptr and `error` when there is no display. Input goes
  // to the machine's units unless `input` is given; `script` (optional) is
  // played in real time; its errors are written to `err`.
  static std::unique_ptr<WindowFrontEnd> open(platform::Machine& machine,
                                              const WindowOptions& options, std::string& error,
                                              ScriptRunner* script = nullptr,
                                              std::ostream* err = nullptr,
                                              HostInput* input = nullptr);
  ~WindowFrontEnd() override;
  WindowFrontEnd(const WindowFrontEnd&) = delete;
  WindowFrontEnd& operator=(const WindowFrontEnd&) = delete;

  void deliver(platform::Machine& machine) override;
  uint64_t nextEventTime(const platform::Machine& machine) override;
  void sleepUntil(platform::Machine& machine, uint64_t until) override;

  // Messages from `channel` (nullptr: none) reach the machine's NetWare
  // stand-in while the window runs; a quiet wait wakes for its senders.
  void setBroadcastChannel(BroadcastChannel* channel);

  // Shows all of `frame` now, whatever was shown before.
  void present(const platform::Frame& frame);

  bool mouseCaptured() const { return captured_; }  // grabbed now
  bool captureMode() const { return captureMode_; }  // else seamless
  bool fullscreen() const { return fullscreen_; }
  int scale() const { return scale_; }
  // Where the picture lies in the window's surface.
  SDL_Rect pictureArea() const { return picture_.area(); }
  bool pictureShared() const { return picture_.shared(); }
  // Frames taken from scan-out and shown (only their changed parts are drawn).
  uint64_t framesPresented() const { return framesPresented_; }
  uint64_t lastPresentAt() const { return lastPresent_; }  // machine time of the latest
  uint64_t firstPresentAt() const { return firstPresentAt_; }  // machine time; kNever before
  SDL_Window* sdlWindow() const { return window_; }

 private:
  WindowFrontEnd() = default;
  void pump(platform::Machine& machine);
  void pollChannel(platform::Machine& machine);
  bool quiet(uint64_t now) const;
  // Handles `e`; true when it used up `next` too (the text of a key).
  bool handle(platform::Machine& machine, const SDL_Event& e, const SDL_Event* next);
  void typeText(const char* utf8);
  void capture(bool on);
  void setCaptureMode(platform::Machine& machine, bool on);
  void releaseButtons();
  // The picture pixel under window position (x, y), outside the picture too.
  int pictureX(int x) const;
  int pictureY(int y) const;
  void follow(int x, int y, int dx, int dy);
  // True when the release `e` must wait for the press to have lasted.
  bool holdRelease(const SDL_Event& e, uint64_t now);
  void toggleFullscreen();
  void updateTitle();
  // `waiting`: the program is about to wait.
  void presentIfChanged(platform::Machine& machine, bool waiting);
  void redraw();

  SDL_Window* window_ = nullptr;
  WindowPicture picture_;
  std::unique_ptr<MachineInput> machineInput_;
  HostInput* input_ = nullptr;
  ScriptRunner* script_ = nullptr;
  std::ostream* err_ = nullptr;
  std::unique_ptr<SpeakerSound> sound_;
  std::unique_ptr<DisplayWait> display_;
  BroadcastChannel* channel_ = nullptr;

  int scale_ = 1;
  bool fullscreen_ = false;
  bool ownFullscreen_ = false;  // full screen by covering the screen: no window manager
  SDL_Rect windowed_{};         // the window's place before that
  bool captureMode_ = false;
  bool captured_ = false;
  bool scriptFailed_ = false;
  bool pumped_ = false;
  uint64_t lastPump_ = 0;
  uint64_t lastActivity_ = 0;
  bool touched_ = false;  // SDL talked to the window system since the last pump
  uint64_t shownGeneration_ = 0;
  uint64_t lastPresent_ = 0;
  uint64_t changedSince_ = kNever;  // the picture changed after the last frame shown
  uint64_t framesPresented_ = 0;
  uint64_t firstPresentAt_ = kNever;
  uint16_t buttons_ = 0;         // as the PC sees them
  uint16_t swallowedButtons_ = 0;  // the click that captured the mouse
  uint64_t pressedAt_[3]{};         // machine time each button went down
  uint64_t heldUntil_ = kNever;     // a release waits in the queue until then
  std::bitset<512> swallowedKeys_;  // keys whose going up the PC must not see
};

}  // namespace tarvo::host
