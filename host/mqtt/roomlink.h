// The room link that run() joins and sends with: MQTT through libmosquitto.
#pragma once

#include "host/netwareroom.h"

namespace tarvo::host::mqtt {

// How long a start waits for the broker's answer before the shell runs.
constexpr int kStartWaitMs = 1500;

const RoomLink& roomLink();

}  // namespace tarvo::host::mqtt
