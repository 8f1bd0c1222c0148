#include "host/window/displaywait.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "host/broadcastchannel.h"
#include "host/connect.h"
#include "host/testfiles.h"

namespace tarvo::host {
namespace {

using test::connectTo;

// A quiet window sleeps on the window system's connection; a sender's
// connection ends that sleep as a host event does.
TEST(Channel, ASenderWakesTheQuietWait) {
  test::TempDir dir;
  const std::string path = (dir.root() / "tarvo" / "broadcast").string();
  std::string error;
  auto channel = BroadcastChannel::open(path, error);
  ASSERT_TRUE(channel) << error;
  DisplayWait wait(nullptr);  // no window system: only the watched socket
  wait.watch(channel->fd());
  EXPECT_FALSE(wait.wait(0));
  const int fd = connectTo(path);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(wait.wait(10'000));
  close(fd);
}

}  // namespace
}  // namespace tarvo::host
