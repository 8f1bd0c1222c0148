/*
 * Checks WebPage twice over: first as a plain mapping from request targets to file names and
 * content types, then as a live server on a loopback port. The live test keeps two unfinished
 * requests open while ask() sends complete ones on fresh connections, so a server that handled one
 * client at a time would fail it. The last step follows a WebSocket request through the callback
 * and reads its bytes from the descriptor handed over.
 */
#include "host/vnc/webpage.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>

#include "common/tempdir.h"
#include "host/vnc/viewer.h"

namespace tarvo::host {
namespace {

TEST(VncWebPage, NamesOnlyFilesBelowItsFolder) {
  struct Case {
    const char* target;
    const char* file;  // "" for none
  };
  // The query and fragment are cut off and escapes decoded before the name is judged, so "%2e%2e"
  // is refused just as ".." is. A broken escape, an encoded NUL, a name starting with a dot and a
  // target without a leading slash all give the empty string.
  const Case cases[] = {
      {"/vnc.html", "/d/vnc.html"},
      {"/", "/d/vnc.html"},
      {"/app/ui.js?x=1#y", "/d/app/ui.js"},
      {"/app/images/a%20b.svg", "/d/app/images/a b.svg"},
      {"/../etc/passwd", ""},
      {"/app/../../etc/passwd", ""},
      {"/%2e%2e/etc/passwd", ""},
      {"/.hidden", ""},
      {"/a%zz", ""},
      {"/a%00b", ""},
      {"vnc.html", ""},
      {"http://x/vnc.html", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(WebPage::fileFor("/d", c.target), c.file) << c.target;
  EXPECT_STREQ(WebPage::contentType("core/rfb.js"), "text/javascript; charset=utf-8");
  EXPECT_STREQ(WebPage::contentType("vnc.html"), "text/html; charset=utf-8");
  EXPECT_STREQ(WebPage::contentType("a.svg"), "image/svg+xml");
}

std::string ask(int port, const std::string& request) {
  const int s = test::connectTcp(port);
  if (s < 0) return "refused";
  ::send(s, request.data(), request.size(), MSG_NOSIGNAL);
  std::string got;
  // The answer counts as complete when the server closes the connection, so each request sent
  // through here relies on the server closing after its reply. After 3000 ms the caller gets
  // whatever has arrived.
  test::closedWithin(s, 3000, &got);
  ::close(s);
  return got;
}

TEST(VncWebPage, ServesFilesHandsOverWebSocketsAndOutlastsBadRequests) {
  tarvo::test::TempDir dir;
  dir.write("vnc.html", "<html>page</html>");
  const int port = test::freePort();
  // Starts at -1 because 0 is a valid descriptor. It is atomic since the callback may run on
  // another thread while this one polls, and it is declared before the page so that it outlives
  // it.
  std::atomic<int> handed{-1};
  std::string error;
  auto page = WebPage::open("127.0.0.1", port, dir.root().string(), [&](int fd) { handed = fd; }, error);
  ASSERT_TRUE(page) << error;

  // A request that never ends and one that comes byte by byte wait apart.
  const int stalled = test::connectTcp(port);
  ::send(stalled, "GET /vnc", 8, 0);
  const int slow = test::connectTcp(port);
  // Stops one byte short: the blank line that ends the headers still lacks its "\n", which is sent
  // only after the other clients were answered.
  for (char c : std::string("GET /vnc.html HTTP/1.1\r\n\r")) ::send(slow, &c, 1, 0);

  EXPECT_NE(ask(port, "GET /vnc.html HTTP/1.1\r\nHost: x\r\n\r\n").find("200 OK"), std::string::npos);
  const std::string found = ask(port, "GET / HTTP/1.0\r\n\r\n");
  EXPECT_NE(found.find("Content-Type: text/html"), std::string::npos) << found;
  EXPECT_NE(found.find("<html>page</html>"), std::string::npos) << found;
  const std::string outside = ask(port, "GET /../etc/passwd HTTP/1.1\r\n\r\n");
  EXPECT_NE(outside.find("404"), std::string::npos) << outside;
  EXPECT_NE(ask(port, "POST /vnc.html HTTP/1.1\r\n\r\n").find("405"), std::string::npos);
  EXPECT_NE(ask(port, "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n").find("431"), std::string::npos);
  const std::string head = ask(port, "HEAD /vnc.html HTTP/1.1\r\n\r\n");
  // "<html>page</html>" is 6 + 4 + 7 = 17 bytes; HEAD must announce that length yet send no body.
  EXPECT_NE(head.find("Content-Length: 17"), std::string::npos) << head;
  EXPECT_EQ(head.find("<html>"), std::string::npos) << head;

  ::send(slow, "\n", 1, 0);
  std::string got;
  EXPECT_TRUE(test::closedWithin(slow, 3000, &got));
  EXPECT_NE(got.find("200 OK"), std::string::npos) << got;

  // A WebSocket's request is handed over unread.
  const int ws = test::connectTcp(port);
  const std::string upgrade = "GET /websockify HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n";
  ::send(ws, upgrade.data(), upgrade.size(), 0);
  for (int i = 0; i < 300 && handed < 0; ++i) usleep(10'000);
  ASSERT_GE(handed.load(), 0);
  char buf[256];
  // MSG_DONTWAIT makes the test fail rather than hang if the server consumed the request. The -1
  // it would then return becomes length 0 below, not a huge size_t.
  const ssize_t n = ::recv(handed, buf, sizeof buf, MSG_DONTWAIT);
  EXPECT_EQ(std::string(buf, size_t(std::max<ssize_t>(n, 0))), upgrade);
  ::close(handed);
  ::close(ws);
  ::close(slow);
  ::close(stalled);
}

}  // namespace
}  // namespace tarvo::host
