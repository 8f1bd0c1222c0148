// Requests to the NetWare shell: server and user facts once, broadcast
// messages on demand. The texts of NetWareInfo point into the reply buffers
// of NetWareState and stay valid until the same request is made again.
#pragma once

#include <array>
#include <cstdint>

namespace tarvo::device {

struct NetWareInfo {
  uint16_t present = 0;
  const char* serverName = nullptr;
  uint16_t version = 0;
  uint16_t maxConnections = 0;
  uint16_t revision = 0;
  const char* userName = nullptr;
  const char* serialNumber = nullptr;
  const char* applicationNumber = nullptr;
  const char* broadcastText = nullptr;
};

struct NetWareState {
  NetWareInfo info;
  // One reply buffer per request, initially zero.
  std::array<uint8_t, 0x102> serverReply{};
  std::array<uint8_t, 0x40> connectionReply{};
  std::array<uint8_t, 10> serialReply{};
  std::array<uint8_t, 100> broadcastReply{};
  std::array<char, 9> serialText{};
  std::array<char, 5> applicationText{};
};

// 1 when IPX answers its installation check (also kept in present), else 0.
// Every text of NetWareInfo points at its buffer from here on, empty when
// the shell gave nothing.
uint16_t detectNetWare();
// 1 when a broadcast message was waiting; broadcastText then holds it.
uint16_t fetchBroadcast();

}  // namespace tarvo::device
