// The NetWare information window (F5): the file server and this station's
// login, or a notice that there is no network.
#pragma once

namespace tarvo::utilities {

// Nothing happens while a dialog is open.
void runNetworkInfo();

}  // namespace tarvo::utilities
