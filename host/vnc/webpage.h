// The browser page: a small HTTP server for noVNC's files on a port of its
// own. A WebSocket request on that port is handed to the VNC server, so the
// page reaches the shell on the port it came from, as noVNC expects.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace tarvo::host {

class WebPage {
 public:
  // Takes a connection whose WebSocket request is still unread.
  using WebSocketTaker = std::function<void(int socket)>;

  // Listens on `address`:`port` (IPv4 or IPv6) for files below `dir`;
  // nullptr and `error` when it cannot.
  static std::unique_ptr<WebPage> open(const std::string& address, int port, const std::string& dir,
                                       WebSocketTaker webSocket, std::string& error);
  ~WebPage();
  WebPage(const WebPage&) = delete;
  WebPage& operator=(const WebPage&) = delete;

  // The file below `dir` that the request path `target` names, or "" when it
  // names none there (a way out of the folder, a bad escape).
  static std::string fileFor(const std::string& dir, const std::string& target);
  static const char* contentType(const std::string& file);

 private:
  WebPage() = default;
  void serve();

  std::string dir_;
  WebSocketTaker webSocket_;
  int listen_ = -1;
  int stop_ = -1;  // an eventfd: the page goes
  std::thread thread_;
};

}  // namespace tarvo::host
