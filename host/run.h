// One run of tarvo: command line, machine, script, front end, program, exit status.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "host/frontend.h"
#include "host/netwareroom.h"

namespace tarvo::platform {
class Machine;
}

namespace tarvo::host {

using Program = std::function<int(platform::Machine&)>;

// The menu files as text (--export-menus, --import-menus), done by the
// shell on a machine whose working directory is set; empty: not built.
struct MenuText {
  std::function<int(platform::Machine&, std::ostream& out, std::ostream& err)> exportMenus;
  std::function<int(platform::Machine&, const std::string& text, const std::string& source, std::ostream& err)>
      importMenus;
};

// Runs `program` (the shell, or a test's own) as the command line `args`
// (without the program name) asks, on one of the front ends of `frontEnds`,
// writing messages to `out` and `err`. Returns the exit status: the
// program's, or 2 for a usage, machine or script error, 3 when a headless
// script ran out. `roomLink` joins and sends to a room on a broker
// (netware = mqtt://...); empty: tarvo is built without it.
int run(const std::vector<std::string>& args, const Program& program, std::ostream& out, std::ostream& err,
        const MenuText& menuText, FrontEndTable frontEnds, const RoomLink& roomLink = {});

}  // namespace tarvo::host
