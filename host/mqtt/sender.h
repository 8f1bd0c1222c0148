// tarvo --send with a room's broker: one message published with QoS 1, and
// the broker's answer as the exit status.
#pragma once

#include <chrono>
#include <ostream>
#include <string>

#include "host/mqtt/brokerclient.h"

namespace tarvo::host::mqtt {

constexpr std::chrono::milliseconds kSendLimit{5000};  // for the login, and again for the answer

// Publishes `text` to `topic`. 0 when the broker took it; 1 with the reason
// on `err` when it refused the login, does not allow this user to send
// there, or cannot be reached or does not answer in time.
int publishMessage(BrokerSettings settings, const std::string& topic, const std::string& text,
                   std::ostream& err);

}  // namespace tarvo::host::mqtt
