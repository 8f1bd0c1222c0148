// A NetWare shell stand-in: present only when the machine names a NetWare file.
// It answers the int 2Fh IPX check and the int 21h connection, server and
// broadcast requests with the configured facts, and hands out the broadcast
// messages the host queues.
//
// Packets are as the shell takes them: a request starts with its length word
// and the subfunction byte; a reply starts with the length word the caller set,
// and only those bytes after it are written. Without the shell every request
// leaves the reply untouched and returns AL = 0, as DOS does for a function it
// does not know.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace tarvo::platform {

class Machine;

class NetWare {
 public:
  static constexpr uint8_t kFailure = 0xFF;        // AL for a subfunction not offered
  static constexpr uint32_t kUserObjectId = 0x0A000001;
  static constexpr uint16_t kMaxVolumes = 64;
  static constexpr unsigned kMaxBroadcast = 57;    // characters a message carries

  explicit NetWare(Machine& machine);

  bool present() const { return present_; }

  // int 2Fh AX=7A00h: AL = 0xFF when IPX is installed, else 0.
  uint8_t ipxInstallationCheck();
  // int 21h AH=DCh: AL = this station's connection number (0 without the shell).
  uint8_t connectionNumber();
  // int 21h AX=E300h, DS:SI = request, ES:DI = reply. Subfunctions:
  //  0x11 file server information: 2..49 server name (at most 47 characters,
  //       zero-padded), 50 major and 51 minor version, 52..53 maximum
  //       connections (high byte first), 54..55 connections in use (this
  //       station), 56..57 maximum volumes, 58 revision, zero up to byte 129;
  //  0x16 connection information (request byte 3 = connection number): 2..5
  //       object ID and 6..7 object type (1, a user), both high byte first,
  //       8..55 user name zero-padded, 56..62 login time (year of the century,
  //       month, day, hour, minute, second, weekday), 63 zero; all zero when
  //       nobody is logged in or for another connection;
  //  0x12 network serial number: 2..5 serial, 6..7 application number.
  // AL = 0; an unknown subfunction or a request too short for it gives
  // AL = 0xFF and leaves the reply untouched.
  uint8_t serviceRequest(const uint8_t* request, uint8_t* reply);
  // int 21h AX=E100h, subfunction 0x01: takes the oldest queued message.
  // Reply byte 2 = its length, bytes 3.. its text; the length is at most 57
  // and at most the reply's length word minus one (the rest of a longer
  // message is dropped). None queued: byte 2 = 0. With a length word of 0
  // nothing is written and the message stays queued. AL = 0; another
  // subfunction gives AL = 0xFF.
  uint8_t getBroadcastMessage(const uint8_t* request, uint8_t* reply);

  // Host side: a broadcast message arrives (CP437 text). Without the shell
  // there is nobody to receive it, and it is dropped.
  void queueBroadcast(const std::string& text);
  size_t queuedBroadcasts() const { return broadcasts_.size(); }
  // Host side: the queued messages, oldest first, taken out of the queue.
  std::vector<std::string> takeBroadcasts();

 private:
  Machine& machine_;
  bool present_;
  uint8_t loginTime_[7] = {};
  std::deque<std::string> broadcasts_;
};

}  // namespace tarvo::platform
