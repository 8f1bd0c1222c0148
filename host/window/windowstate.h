// The window as it was when the last run ended: full screen or not, its size
// and the mouse mode, so that each round of the outer loop brings the window
// back as the user left it. Kept under ${XDG_STATE_HOME:-~/.local/state}/tarvo.
#pragma once

#include <optional>
#include <string>

namespace tarvo::host {

struct Options;
struct WindowOptions;

struct WindowState {
  bool fullscreen = false;
  int width = 0, height = 0;  // the window's size when not full screen
  bool mouseCapture = false;
};

// The file, or empty when neither XDG_STATE_HOME nor HOME says where.
std::string windowStatePath();
// nullopt for a missing, damaged or foreign file: the defaults apply.
std::optional<WindowState> loadWindowState(const std::string& path);
// Written whole or not at all (its folder made, mode 0700); false when it
// could not be.
bool saveWindowState(const std::string& path, const WindowState& state);

// What the window opens with: the command line, and where it leaves a
// choice open (no --scale, --fullscreen or --mouse), the saved state.
WindowOptions windowOptionsFor(const Options& options, const std::optional<WindowState>& saved);

}  // namespace tarvo::host
