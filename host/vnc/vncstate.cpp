/*
 * Keeps one port number in a small state file and reads it back as 0 unless that file holds just
 * this entry, in range.
 */
#include "host/vnc/vncstate.h"

#include "host/statefile.h"
#include "host/vnc/vncparts.h"

namespace tarvo::host {

namespace {

constexpr char kHeader[] = "tarvo-vnc 1";

}  // namespace

std::string vncStatePath() { return stateFilePath("vnc"); }

int loadVncPort(const std::string& path) {
  const auto values = loadStateFile(path, kHeader);
  if (!values || values->size() != 1 || !values->contains("port")) return 0;
  const std::string& text = values->at("port");
  // Four digits exactly, so std::stoi cannot throw: "05901" and "-590" both give 0.
  if (text.size() != 4 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
  const int port = std::stoi(text);
  return port >= VncParts::kFirstPort && port <= VncParts::kLastPort ? port : 0;
}

bool saveVncPort(const std::string& path, int port) {
  return saveStateFile(path, kHeader, {{"port", std::to_string(port)}});
}

}  // namespace tarvo::host
