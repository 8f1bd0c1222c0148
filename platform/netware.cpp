#include "platform/netware.h"

#include <algorithm>
#include <cstring>

#include "platform/machine.h"

namespace tarvo::platform {

namespace {
constexpr unsigned kNameField = 48;  // a bindery name: 47 characters and a zero
constexpr uint16_t kUserObjectType = 0x0001;

// Length words are stored low byte first, unlike the multi-byte reply fields written by
// putHighFirst.
uint16_t word(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Writes no terminator, so the field must be zeroed beforehand; its 48th byte is never touched and
// ends the longest name.
void putName(uint8_t* field, const std::string& name) {
  std::memcpy(field, name.data(), std::min<size_t>(name.size(), kNameField - 1));
}

// For example, 250 in 2 bytes becomes 00 FA.
void putHighFirst(uint8_t* p, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = uint8_t(value >> (8 * (bytes - 1 - i)));
}

// Writes the reply data after the length word, only as far as that word allows.
void putReply(uint8_t* reply, const uint8_t* data, size_t size) {
  std::memcpy(reply + 2, data, std::min<size_t>(size, word(reply)));
}
}  // namespace

NetWare::NetWare(Machine& machine) : machine_(machine), present_(machine.config().netware.has_value()) {
  const LocalDateTime t = machine.clock().localTime();  // logged in when the PC started
  const uint8_t login[7] = {uint8_t(t.year % 100), t.month, t.day, t.hour, t.minute, t.second,
                            t.weekday};
  std::memcpy(loginTime_, login, sizeof login);
  // Messages that came while no shell ran wait for this one.
  for (const std::string& text : machine.config().broadcasts) queueBroadcast(text);
}

uint8_t NetWare::ipxInstallationCheck() {
  machine_.service();
  return present_ ? 0xFF : 0x00;
}

uint8_t NetWare::connectionNumber() {
  machine_.service();
  return present_ ? machine_.config().netware->connection : 0;
}

uint8_t NetWare::serviceRequest(const uint8_t* request, uint8_t* reply) {
  machine_.service();
  if (!present_) return 0;
  const NetWareConfig& net = *machine_.config().netware;
  const uint16_t length = word(request);
  // The length counts from the subfunction byte, so 0 means there is none to read.
  if (length < 1) return kFailure;
  switch (request[2]) {
    case 0x11: {
      uint8_t data[128] = {};
      putName(data, net.server);
      // Offsets here are two below the reply's, whose length word comes first: data[48] is reply
      // byte 50.
      data[48] = uint8_t(net.version / 100);
      data[49] = uint8_t(net.version % 100);
      putHighFirst(data + 50, net.connections, 2);
      putHighFirst(data + 52, net.connection ? 1 : 0, 2);
      putHighFirst(data + 54, kMaxVolumes, 2);
      data[56] = net.revision;
      putReply(reply, data, sizeof data);
      return 0;
    }
    case 0x16: {
      // The connection number in request[3] needs a second byte.
      if (length < 2) return kFailure;
      uint8_t data[62] = {};
      if (!net.user.empty() && request[3] == net.connection) {
        putHighFirst(data, kUserObjectId, 4);
        putHighFirst(data + 4, kUserObjectType, 2);
        putName(data + 6, net.user);
        std::memcpy(data + 54, loginTime_, sizeof loginTime_);
      }
      putReply(reply, data, sizeof data);
      return 0;
    }
    case 0x12: {
      const uint8_t data[6] = {net.serial[0], net.serial[1], net.serial[2], net.serial[3],
                               net.application[0], net.application[1]};
      putReply(reply, data, sizeof data);
      return 0;
    }
    default:
      return kFailure;
  }
}

uint8_t NetWare::getBroadcastMessage(const uint8_t* request, uint8_t* reply) {
  machine_.service();
  if (!present_) return 0;
  if (word(request) < 1 || request[2] != 0x01) return kFailure;
  const uint16_t room = word(reply);
  // Leaves before the queue is touched, and keeps room - 1 below from going negative.
  if (room == 0) return 0;
  if (broadcasts_.empty()) {
    reply[2] = 0;
    return 0;
  }
  // Taken out before pop_front destroys the queue's own string.
  const std::string text = std::move(broadcasts_.front());
  broadcasts_.pop_front();
  // One byte of the room goes to the length: 80 characters with room for 41 give 40, and with room
  // for 100 give 57.
  const size_t n = std::min<size_t>({text.size(), kMaxBroadcast, size_t(room - 1)});
  reply[2] = uint8_t(n);
  std::memcpy(reply + 3, text.data(), n);
  return 0;
}

void NetWare::queueBroadcast(const std::string& text) {
  if (present_) broadcasts_.push_back(text);
}

std::vector<std::string> NetWare::takeBroadcasts() {
  std::vector<std::string> taken(broadcasts_.begin(), broadcasts_.end());
  broadcasts_.clear();
  return taken;
}

}  // namespace tarvo::platform
