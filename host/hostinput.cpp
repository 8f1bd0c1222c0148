/*
 * Passes each host action straight on to the machine's keyboard, mouse or network unit, fetched
 * from the machine at every call; nothing is checked or converted here, so arguments must already
 * be scan keys, CP437 bytes, mickeys or pixels as HostInput states.
 */
#include "host/hostinput.h"

#include "platform/machine.h"
#include "platform/mousedriver.h"
#include "platform/netware.h"

namespace tarvo::host {

void MachineInput::keyDown(platform::ScanKey key) { machine_.keyboard().hostKeyDown(key); }
void MachineInput::keyUp(platform::ScanKey key) { machine_.keyboard().hostKeyUp(key); }
void MachineInput::typeCharacter(uint8_t cp437) { machine_.keyboard().hostType(cp437); }
void MachineInput::placePointer(uint16_t x, uint16_t y) { machine_.mouse().hostPlacePointer(x, y); }
void MachineInput::buttons(uint16_t mask) { machine_.mouse().hostButtons(mask); }
void MachineInput::motion(int dx, int dy) { machine_.mouse().hostMotion(dx, dy); }
void MachineInput::follow(int x, int y, int dx, int dy) { machine_.mouse().hostFollow(x, y, dx, dy); }
void MachineInput::broadcast(const std::string& cp437) { machine_.netware().queueBroadcast(cp437); }

}  // namespace tarvo::host
