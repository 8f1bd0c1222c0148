/*
 * Makes the window front end and its entry in the front-end table. The options are settled first,
 * then the window parts are opened, and only then is the real-time core built round them, because
 * it takes references to those parts.
 */
#include "host/window/window.h"

#include "host/cmdline.h"
#include "host/window/windowstate.h"

namespace tarvo::host {

namespace {

std::unique_ptr<platform::HostLink> openWindow(const FrontEndSetup& setup, std::string& error) {
  const Options& o = setup.options;
  // A run under a script (a test, a demonstration) neither takes the state
  // of the user's last window nor leaves its own.
  WindowOptions options{o.scale, o.fullscreen, o.mouseCapture};
  // Without a script the saved window state is combined with the command line; the plain options
  // above are then replaced as a whole.
  if (!setup.script) options = windowOptionsFor(o, loadWindowState(windowStatePath()));
  auto window = WindowFrontEnd::open(setup.machine, options, error, setup.script, &setup.err, &setup.input);
  if (window) window->setBroadcastChannel(setup.channel);
  return window;
}

}  // namespace

const FrontEnd kWindowFrontEnd{"window", FrontEnd::Clock::Real, false, FrontEnd::Broadcasts::Channel,
                               openWindow};

std::unique_ptr<WindowFrontEnd> WindowFrontEnd::open(platform::Machine& machine,
                                                     const WindowOptions& options,
                                                     std::string& error, ScriptRunner* script,
                                                     std::ostream* err, HostInput* input) {
  std::unique_ptr<WindowParts> window = WindowParts::open(options, error);
  // WindowParts::open has filled in `error`; no core has been made yet.
  if (!window) return nullptr;
  return std::unique_ptr<WindowFrontEnd>(
      new WindowFrontEnd(machine, std::move(window), script, err, input));
}

}  // namespace tarvo::host
