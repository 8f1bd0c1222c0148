// The VNC front end: the real-time core with a VNC server as its display and
// input parts, on the real clock.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "host/frontend.h"
#include "host/realtime.h"
#include "host/vnc/vncparts.h"

namespace tarvo::host {

struct Options;

class VncFrontEnd final : public RealTimeFrontEnd {
 public:
  // Starts the server; nullptr and `error` when it cannot. Messages about
  // viewers go to `messages`; input goes to the machine's units unless
  // `input` is given; `script` (optional) is played in real time.
  static std::unique_ptr<VncFrontEnd> open(platform::Machine& machine, const VncOptions& options,
                                           std::string& error, std::ostream* messages,
                                           ScriptRunner* script = nullptr, HostInput* input = nullptr);

  VncParts& parts() { return *parts_; }

 private:
  VncFrontEnd(platform::Machine& machine, std::unique_ptr<VncParts> parts, ScriptRunner* script,
              std::ostream* err, HostInput* input)
      : RealTimeFrontEnd(machine, *parts, *parts, script, err, input), parts_(std::move(parts)) {}

  std::unique_ptr<VncParts> parts_;
};

// Where Debian installs noVNC, unless TARVO_NOVNC_DIR names another folder.
std::string noVncDir();

// The server's settings from the command line: the password read from its
// file (which must be the owner's alone), the browser page's files found.
// False and `error` when they cannot be had. `notes` gets what the user must
// know on start (weak passwords on an open address).
bool vncOptionsFrom(const Options& options, VncOptions& vnc, std::string& error, std::string& notes);

// True for 127.0.0.0/8 and ::1.
bool loopbackAddress(const std::string& address);

// The front-end table's entry: the real clock, a script optional, broadcasts
// through --send too.
extern const FrontEnd kVncFrontEnd;

}  // namespace tarvo::host
