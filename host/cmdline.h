// The command line of tarvo: options that configure the virtual PC and the
// front end, never the program it runs.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/frontend.h"
#include "platform/config.h"

namespace tarvo::host {

struct Options {
  // The front end's name in the table; after parsing, the default's when
  // none was given.
  std::string frontEnd;
  bool headless = false;    // given as --headless, short for --front-end headless
  std::string script;       // empty: no script
  std::string dir;          // empty: the current directory
  std::string machine;      // empty: the default machine
  std::vector<std::pair<std::string, std::string>> settings;  // --set, in order
  std::string screenshot;   // empty: none at the end
  int scale = 0;            // 0: chosen from the desktop size
  bool fullscreen = false;
  bool mouseCapture = false;  // --mouse capture; else seamless
  bool mouseGiven = false;    // --mouse was given
  bool help = false;
  bool version = false;
  bool exportMenus = false;
  std::string importMenus;  // empty: no import
  std::string send;         // --send TEXT: the broadcast to deliver (empty: none)
  std::string sendTo;       // --to room|user:NAME|station:HOST, with a broker (empty: not given)
  std::string holdBroadcasts;  // --hold-broadcasts FILE: keep them for the next start (empty: no)
  // The VNC front end's: where it listens (port 0: the first free from 5900),
  // who may do what, TLS and the browser page (port 0: none).
  std::string vncAddress = "127.0.0.1";
  int vncPort = 0;
  bool vncViewOnly = false;
  std::string vncPasswordFile;
  std::string vncCert, vncKey;
  int vncWebPort = 0;
};

// Parses the arguments after the program name, choosing among the front ends
// of `frontEnds`. On failure `error` holds the one message to print.
bool parseCommandLine(const std::vector<std::string>& args, Options& options, std::string& error,
                      FrontEndTable frontEnds);

// The machine the options describe: defaults, then the --machine file, then
// every --set in order. `currentDir` resolves relative file names of --set.
bool buildMachineConfig(const Options& options, const std::string& currentDir,
                        platform::MachineConfig& config, std::string& error);

std::string helpText();
std::string versionText();

}  // namespace tarvo::host
