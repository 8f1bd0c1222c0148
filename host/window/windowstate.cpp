/*
 * Stores the window's full-screen flag, size and mouse mode as four text entries and reads them
 * back. Loading is all or nothing: one unknown or malformed entry discards the whole state.
 * windowOptionsFor then fills in from the loaded state what the command line left open.
 */
#include "host/window/windowstate.h"

#include "host/cmdline.h"
#include "host/statefile.h"
#include "host/window/windowparts.h"

namespace tarvo::host {

namespace {

constexpr char kHeader[] = "tarvo-window 1";
// Larger than any screen: a value beyond it is a damaged file.
constexpr int kLargest = 32768;

// The five-digit cap keeps std::stoi from overflowing, and the digit check shuts out the signs and
// spaces it would accept. 32768 passes; 0 and 32769 fail, though `out` is already written by then,
// so a caller must drop it on false.
bool parseSize(const std::string& value, int& out) {
  if (value.empty() || value.size() > 5 || value.find_first_not_of("0123456789") != std::string::npos) return false;
  out = std::stoi(value);
  return out > 0 && out <= kLargest;
}

}  // namespace

std::string windowStatePath() { return stateFilePath("window"); }

std::optional<WindowState> loadWindowState(const std::string& path) {
  const auto values = loadStateFile(path, kHeader);
  if (!values || values->size() != 4) return std::nullopt;
  WindowState s;
  for (const auto& [key, value] : *values) {
    // Stays false for an unknown key, which refuses the file.
    bool good = false;
    if (key == "fullscreen") {
      good = value == "0" || value == "1";
      s.fullscreen = value == "1";
    } else if (key == "width") {
      good = parseSize(value, s.width);
    } else if (key == "height") {
      good = parseSize(value, s.height);
    } else if (key == "mouse") {
      good = value == "seamless" || value == "capture";
      s.mouseCapture = value == "capture";
    }
    if (!good) return std::nullopt;
  }
  return s;
}

bool saveWindowState(const std::string& path, const WindowState& state) {
  return saveStateFile(path, kHeader,
                       {{"fullscreen", state.fullscreen ? "1" : "0"},
                        {"width", std::to_string(state.width)},
                        {"height", std::to_string(state.height)},
                        {"mouse", state.mouseCapture ? "capture" : "seamless"}});
}

WindowOptions windowOptionsFor(const Options& options, const std::optional<WindowState>& saved) {
  WindowOptions w{options.scale, options.fullscreen, options.mouseCapture};
  w.statePath = windowStatePath();
  // Width and height stay 0 here, so the size comes from the scale.
  if (!saved) return w;
  if (options.scale == 0) {
    w.width = saved->width;
    w.height = saved->height;
  }
  // False only means that full screen was not asked for, so the saved flag decides.
  if (!options.fullscreen) w.fullscreen = saved->fullscreen;
  // mouseCapture alone cannot tell an explicit seamless from the default, hence mouseGiven.
  if (!options.mouseGiven) w.mouseCapture = saved->mouseCapture;
  return w;
}

}  // namespace tarvo::host
