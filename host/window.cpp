/*
 * Opens the window first and builds the front end around it, so a failure leaves no front end half
 * made.
 */
#include "host/window.h"

namespace tarvo::host {

std::unique_ptr<WindowFrontEnd> WindowFrontEnd::open(platform::Machine& machine,
                                                     const WindowOptions& options,
                                                     std::string& error, ScriptRunner* script,
                                                     std::ostream* err, HostInput* input) {
  std::unique_ptr<WindowParts> window = WindowParts::open(options, error);
  // The reason is whatever WindowParts::open() left in `error`.
  if (!window) return nullptr;
  return std::unique_ptr<WindowFrontEnd>(
      new WindowFrontEnd(machine, std::move(window), script, err, input));
}

}  // namespace tarvo::host
