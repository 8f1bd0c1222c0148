/*
 * Keeps small KEY=VALUE files in the user's state folder. stateFilePath gives the path, or an
 * empty string that loadStateFile and saveStateFile both refuse, so a caller need not test it.
 * Saving builds the whole text in memory and hands it to writeFileWhole, which puts it in place by
 * a rename. Loading is strict: one odd line rejects the whole file.
 */
#include "host/statefile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "host/machinefile.h"

namespace tarvo::host {

namespace {

// Far more than any state file holds: a larger one is not ours.
constexpr size_t kMaxStateBytes = 4096;

bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // A signal that came before any byte went out is no failure: the same rest is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace

std::string stateFilePath(const std::string& name) {
  const char* state = std::getenv("XDG_STATE_HOME");
  // Only an absolute path counts: a relative or empty one falls through to HOME.
  if (state && state[0] == '/') return std::string(state) + "/tarvo/" + name;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/state/tarvo/" + name;
  return {};
}

std::optional<std::map<std::string, std::string>> loadStateFile(const std::string& path,
                                                                const std::string& header) {
  std::string content, error;
  if (path.empty() || !readSmallFile(path, content, error, kMaxStateBytes)) return std::nullopt;
  std::istringstream lines(content);
  std::string line;
  if (!std::getline(lines, line) || line != header) return std::nullopt;
  std::map<std::string, std::string> values;
  while (std::getline(lines, line)) {
    const size_t eq = line.find('=');
    // Splits at the first '=', so "a=b=c" gives key a with value b=c; an empty line rejects the
    // file.
    if (eq == std::string::npos || !values.emplace(line.substr(0, eq), line.substr(eq + 1)).second)
      return std::nullopt;
  }
  return values;
}

bool saveStateFile(const std::string& path, const std::string& header,
                   const std::vector<std::pair<std::string, std::string>>& values) {
  namespace fs = std::filesystem;
  if (path.empty()) return false;
  std::error_code ec;
  const fs::path folder = fs::path(path).parent_path();
  if (!fs::is_directory(folder, ec)) {
    fs::create_directories(folder, ec);
    if (ec) return false;
    fs::permissions(folder, fs::perms::owner_all, ec);
  }
  std::string text = header + '\n';
  for (const auto& [key, value] : values) text += key + '=' + value + '\n';
  return writeFileWhole(path, text, 0600);
}

bool writeFileWhole(const std::string& path, const std::string& content, unsigned mode) {
  const std::string temporary = path + ".new";
  ::unlink(temporary.c_str());  // left by a run cut short
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return false;
  // Synced before the rename, or a crash could leave the final name on content that had not
  // reached the disk.
  const bool written = writeAll(fd, content) && ::fsync(fd) == 0;
  // close stands first in the condition so that the descriptor is closed even when the write
  // failed.
  if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace tarvo::host
