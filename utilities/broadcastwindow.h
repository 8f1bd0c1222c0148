// The window that shows a NetWare broadcast message as it arrives.
#pragma once

namespace tarvo::utilities {

// Sounds the announcing tone and shows the message fetched last
// (broadcastText) until the user acknowledges it. Nothing happens while a
// dialog is open: the message is then lost.
void runBroadcastWindow();

}  // namespace tarvo::utilities
