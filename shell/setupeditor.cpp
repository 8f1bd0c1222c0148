#include "shell/setupeditor.h"

namespace tarvo::shell {

// The editor is not built yet: it returns at once without editing.
void runSetupEditor(const char*, uint16_t) {}

}  // namespace tarvo::shell
