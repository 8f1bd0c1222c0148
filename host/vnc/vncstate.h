// The port the VNC server chose for itself in the last run, so that each
// round of the outer loop listens where the user's viewer looks, even when
// another server took a lower port meanwhile. Kept under
// ${XDG_STATE_HOME:-~/.local/state}/tarvo.
#pragma once

#include <string>

namespace tarvo::host {

// The file, or empty when neither XDG_STATE_HOME nor HOME says where.
std::string vncStatePath();
// The port, or 0 for a missing, damaged or foreign file.
int loadVncPort(const std::string& path);
// Written whole or not at all; false when it could not be.
bool saveVncPort(const std::string& path, int port);

}  // namespace tarvo::host
