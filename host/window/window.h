// The window front end: the real-time core with the SDL window as its display
// and input parts, on the real clock.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "host/frontend.h"
#include "host/realtime.h"
#include "host/window/windowparts.h"

namespace tarvo::host {

class WindowFrontEnd final : public RealTimeFrontEnd {
 public:
  // Opens the window; nullptr and `error` when there is no display. Input goes
  // to the machine's units unless `input` is given; `script` (optional) is
  // played in real time; its errors are written to `err`.
  static std::unique_ptr<WindowFrontEnd> open(platform::Machine& machine,
                                              const WindowOptions& options, std::string& error,
                                              ScriptRunner* script = nullptr,
                                              std::ostream* err = nullptr,
                                              HostInput* input = nullptr);

  bool mouseCaptured() const { return window_->mouseCaptured(); }  // grabbed now
  bool captureMode() const { return window_->captureMode(); }  // else seamless
  bool fullscreen() const { return window_->fullscreen(); }
  int scale() const { return window_->scale(); }
  // Where the picture lies in the window's surface.
  SDL_Rect pictureArea() const { return window_->pictureArea(); }
  bool pictureShared() const { return window_->pictureShared(); }
  SDL_Window* sdlWindow() const { return window_->sdlWindow(); }

 private:
  // The core is made with references to the parts, which this then owns.
  WindowFrontEnd(platform::Machine& machine, std::unique_ptr<WindowParts> window,
                 ScriptRunner* script, std::ostream* err, HostInput* input)
      : RealTimeFrontEnd(machine, *window, *window, script, err, input), window_(std::move(window)) {}

  std::unique_ptr<WindowParts> window_;
};

// The front-end table's entry: the real clock, a script optional, broadcasts
// through --send too.
extern const FrontEnd kWindowFrontEnd;

}  // namespace tarvo::host
