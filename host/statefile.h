// Small files of what a front end was like when the last run ended (the
// window's size, the VNC port it took), so that each round of the outer
// loop comes back as the user left it. They live under
// ${XDG_STATE_HOME:-~/.local/state}/tarvo: a header line naming what the
// file is, then KEY=VALUE lines.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvo::host {

// The file NAME in tarvo's state folder, or empty when neither
// XDG_STATE_HOME nor HOME says where that is.
std::string stateFilePath(const std::string& name);

// The keys and values of the file, or nullopt when it is missing, too large,
// has another header or a line without '=' or a key twice.
std::optional<std::map<std::string, std::string>> loadStateFile(const std::string& path,
                                                                const std::string& header);

// Writes the file whole or not at all, its folder made (mode 0700) when
// missing, the file this user's alone; false when it could not be.
bool saveStateFile(const std::string& path, const std::string& header,
                   const std::vector<std::pair<std::string, std::string>>& values);

// Writes `content` to `path` whole or not at all: a temporary file beside it,
// synced, then renamed over it; never through a link. False when it could
// not be (nothing is left behind then).
bool writeFileWhole(const std::string& path, const std::string& content, unsigned mode);

}  // namespace tarvo::host
