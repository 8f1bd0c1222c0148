/*
 * Asks the NetWare shell for server, user and serial number facts, and later for broadcast
 * messages. Each request is a small byte block whose first word counts the bytes after it, and
 * each reply lands in its own buffer in NetWareState. The texts of NetWareInfo are pointers into
 * those buffers, so the state must stay in place while they are used.
 */
#include "device/netware.h"

#include <algorithm>

#include "device/device.h"
#include "platform/netware.h"

namespace tarvo::device {

namespace {

constexpr uint8_t kIpxInstalled = 0xFF;

NetWareState& state() { return dev().netware; }

// A reply's first word is the length the shell may fill after it.
void setReplyLength(uint8_t* reply, uint16_t length) {
  reply[0] = uint8_t(length);
  reply[1] = uint8_t(length >> 8);
}

// Each byte as two characters, high four bits first, 0x30 plus the value.
void hexDigits(const uint8_t* bytes, unsigned count, char* text) {
  // The text needs 2 * count + 1 bytes: 9 for the four serial bytes, 5 for the two application
  // bytes. Byte 0x42 becomes the characters 4 and 2.
  for (unsigned i = 0; i < count; ++i) {
    text[2 * i] = char(0x30 + (bytes[i] >> 4));
    text[2 * i + 1] = char(0x30 + (bytes[i] & 0x0F));
  }
  text[2 * count] = 0;
}

const char* textAt(const uint8_t* reply, unsigned offset) { return reinterpret_cast<const char*>(reply + offset); }

}  // namespace

uint16_t detectNetWare() {
  NetWareState& s = state();
  NetWareInfo& info = s.info;
  // The pointers are set before the shell is looked for, so that without NetWare they still lead
  // to empty texts instead of null.
  info.serverName = textAt(s.serverReply.data(), 2);
  info.userName = textAt(s.connectionReply.data(), 8);
  info.serialNumber = s.serialText.data();
  info.applicationNumber = s.applicationText.data();
  info.broadcastText = textAt(s.broadcastReply.data(), 3);

  platform::NetWare& shell = pc().netware();
  info.present = shell.ipxInstallationCheck() == kIpxInstalled ? 1 : 0;
  if (!info.present) return 0;

  const uint8_t serverRequest[] = {1, 0, 0x11};
  uint8_t* server = s.serverReply.data();
  // The length excludes its own word: 0x100 plus 2 is exactly the 0x102 bytes of the buffer.
  setReplyLength(server, 0x100);
  shell.serviceRequest(serverRequest, server);
  info.version = uint16_t(server[50] * 100 + server[51]);
  // Unlike the length words, this number arrives high byte first.
  info.maxConnections = uint16_t(server[52] << 8 | server[53]);
  info.revision = server[58];

  const uint8_t connection = shell.connectionNumber();
  const uint8_t connectionRequest[] = {2, 0, 0x16, connection};
  setReplyLength(s.connectionReply.data(), 0x3E);
  shell.serviceRequest(connectionRequest, s.connectionReply.data());

  const uint8_t serialRequest[] = {1, 0, 0x12};
  uint8_t* serial = s.serialReply.data();
  setReplyLength(serial, 8);
  shell.serviceRequest(serialRequest, serial);
  hexDigits(serial + 2, 4, s.serialText.data());
  hexDigits(serial + 6, 2, s.applicationText.data());
  return 1;
}

uint16_t fetchBroadcast() {
  uint8_t* reply = state().broadcastReply.data();
  setReplyLength(reply, 0x3A);
  // This also wipes the previous message, so its text must be used before the next fetch, even one
  // that finds nothing.
  std::fill(reply + 2, reply + 2 + 96, uint8_t(0));
  const uint8_t request[] = {1, 0, 0x01};
  const uint8_t al = pc().netware().getBroadcastMessage(request, reply);
  if (al != 0 || reply[2] == 0) return 0;
  // At most 57 characters from byte 3, whatever the shell left after them.
  reply[60] = reply[61] = 0;
  state().info.broadcastText = textAt(reply, 3);
  return 1;
}

}  // namespace tarvo::device
