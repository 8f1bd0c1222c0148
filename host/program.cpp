/*
 * Hands the host the shell's entry points as plain function values, calling none.
 */
#include "host/program.h"

#include "shell/context.h"
#include "shell/menutext.h"

namespace tarvo::host {

ProgramMain programMain() { return &shell::shellMain; }

MenuText programMenuText() { return {shell::runMenuExport, shell::runMenuImport}; }

}  // namespace tarvo::host
