#include "shell/shellutilities.h"

#include "saver/saver.h"
#include "saver/saversettings.h"
#include "shell/shell.h"
#include "utilities/broadcastwindow.h"
#include "utilities/mousesettings.h"
#include "utilities/networkinfo.h"
#include "utilities/paletteeditor.h"
#include "utilities/systeminfo.h"
#include "utilities/utilities.h"

namespace tarvo::shell {

void ShellUtilities::runNetworkInfo() { utilities::runNetworkInfo(); }
void ShellUtilities::runMouseSettings() { utilities::runMouseSettings(); }
void ShellUtilities::runSaverSettings() { saver::runSaverSettings(); }
void ShellUtilities::runSystemInfo() { utilities::runSystemInfo(sh().vesaOemName.data()); }
void ShellUtilities::runPaletteEditor() { utilities::runPaletteEditor(); }
void ShellUtilities::runBroadcastWindow() { utilities::runBroadcastWindow(); }
void ShellUtilities::runScreenSaver() { saver::runScreenSaver(); }
uint16_t ShellUtilities::idleMinutes() { return utilities::util().settings.idleMinutes; }

}  // namespace tarvo::shell
