#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "host/frontends/frontends.h"
#include "host/mqtt/roomlink.h"
#include "host/run.h"
#include "shell/menutext.h"
#include "shell/shellmain.h"

// The window system's libraries keep some memory until the process ends, and
// libvncserver never frees a WebSocket viewer's state nor its TLS setup; a
// leak check of our code (a sanitizer build) must not report theirs.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libX11.so\nleak:libdbus-1.so\nleak:libSDL2-2.0.so\nleak:libvncserver.so\nleak:libgnutls.so\n";
}

int main(int argc, char** argv) {
  // A file-size limit must fail a write (EFBIG), which the DOS layer reports
  // as a short write, instead of killing the process halfway through it.
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  return tarvo::host::run(args, tarvo::shell::shellMain, std::cout, std::cerr,
                          {tarvo::shell::runMenuExport, tarvo::shell::runMenuImport},
                          tarvo::host::frontEnds(), tarvo::host::mqtt::roomLink());
}
