#include "host/window/window.h"

#include "host/cmdline.h"

namespace tarvo::host {

namespace {

std::unique_ptr<platform::HostLink> openWindow(const FrontEndSetup& setup, std::string& error) {
  const Options& o = setup.options;
  auto window = WindowFrontEnd::open(setup.machine, WindowOptions{o.scale, o.fullscreen, o.mouseCapture},
                                     error, setup.script, &setup.err, &setup.input);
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
  if (!window) return nullptr;
  return std::unique_ptr<WindowFrontEnd>(
      new WindowFrontEnd(machine, std::move(window), script, err, input));
}

}  // namespace tarvo::host
