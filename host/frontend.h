// A front end as the front-end table lists it, and the one setup every
// front end is opened with. Each front end defines its entry beside the code
// that opens it; the table (host/frontends/) lists the entries.
#pragma once

#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "platform/hostlink.h"

namespace tarvo::platform {
class Machine;
}

namespace tarvo::host {

class BroadcastSource;
class HostInput;
class ScriptRunner;
struct Options;

// What run() hands the front end it opens.
struct FrontEndSetup {
  platform::Machine& machine;
  const Options& options;      // the command line (scale, full screen, mouse mode ...)
  ScriptRunner* script;        // nullptr: no --script
  HostInput& input;            // where host events and the script's go
  BroadcastSource* channel;    // nullptr: no messages through --send or a broker
  std::ostream& err;           // for the script's errors
};

struct FrontEnd {
  enum class Clock { Real, Virtual };
  enum class Broadcasts {
    Channel,     // also through --send, from the channel run() opens for it
    ScriptOnly,  // from the script alone, so that runs stay repeatable
  };
  std::string_view name;  // for --front-end
  Clock clock;
  bool needsScript;
  Broadcasts broadcasts;
  // nullptr and `error` when it cannot open (no display, say).
  std::unique_ptr<platform::HostLink> (*open)(const FrontEndSetup& setup, std::string& error);
};

// The front ends to choose from; the first is the default.
using FrontEndTable = std::span<const FrontEnd* const>;

// The entry named `name`, or nullptr.
const FrontEnd* findFrontEnd(FrontEndTable table, std::string_view name);
// The names, as "a, b or c".
std::string frontEndNames(FrontEndTable table);

// The table of a program that links the host core alone: headless only.
FrontEndTable coreFrontEnds();

}  // namespace tarvo::host
