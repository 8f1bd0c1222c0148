#include "host/window/windowstate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "host/cmdline.h"
#include "host/machinefile.h"
#include "host/window/windowparts.h"

namespace tarvo::host {

namespace {

constexpr char kHeader[] = "tarvo-window 1";
// Larger than any screen: a value beyond it is a damaged file.
constexpr int kLargest = 32768;

bool parseSize(const std::string& value, int& out) {
  if (value.empty() || value.size() > 5 || value.find_first_not_of("0123456789") != std::string::npos) return false;
  out = std::stoi(value);
  return out > 0 && out <= kLargest;
}

bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace

std::string windowStatePath() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && state[0] == '/') return std::string(state) + "/tarvo/window";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/state/tarvo/window";
  return {};
}

std::optional<WindowState> loadWindowState(const std::string& path) {
  std::string content, error;
  if (path.empty() || !readSmallFile(path, content, error, 4096)) return std::nullopt;
  std::istringstream lines(content);
  std::string line;
  if (!std::getline(lines, line) || line != kHeader) return std::nullopt;
  WindowState s;
  bool fullscreen = false, width = false, height = false, mouse = false;
  while (std::getline(lines, line)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return std::nullopt;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "fullscreen" && (value == "0" || value == "1")) {
      s.fullscreen = value == "1";
      fullscreen = true;
    } else if (key == "width" && parseSize(value, s.width)) {
      width = true;
    } else if (key == "height" && parseSize(value, s.height)) {
      height = true;
    } else if (key == "mouse" && (value == "seamless" || value == "capture")) {
      s.mouseCapture = value == "capture";
      mouse = true;
    } else {
      return std::nullopt;
    }
  }
  if (!(fullscreen && width && height && mouse)) return std::nullopt;
  return s;
}

bool saveWindowState(const std::string& path, const WindowState& state) {
  namespace fs = std::filesystem;
  if (path.empty()) return false;
  std::error_code ec;
  const fs::path folder = fs::path(path).parent_path();
  fs::create_directories(folder, ec);
  if (ec) return false;
  fs::permissions(folder, fs::perms::owner_all, ec);
  std::ostringstream text;
  text << kHeader << "\nfullscreen=" << (state.fullscreen ? 1 : 0) << "\nwidth=" << state.width
       << "\nheight=" << state.height << "\nmouse=" << (state.mouseCapture ? "capture" : "seamless") << '\n';
  const std::string temporary = path + ".new";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = writeAll(fd, text.str()) && ::fsync(fd) == 0;
  if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

WindowOptions windowOptionsFor(const Options& options, const std::optional<WindowState>& saved) {
  WindowOptions w{options.scale, options.fullscreen, options.mouseCapture};
  w.statePath = windowStatePath();
  if (!saved) return w;
  if (options.scale == 0) {
    w.width = saved->width;
    w.height = saved->height;
  }
  if (!options.fullscreen) w.fullscreen = saved->fullscreen;
  if (!options.mouseGiven) w.mouseCapture = saved->mouseCapture;
  return w;
}

}  // namespace tarvo::host
