// The launcher reads back every printable byte as tarvo decodes it.
#include "launcher/cp437.h"

#include <gtest/gtest.h>

#include "platform/cp437.h"

namespace tarvo::launcher::test {
namespace {

TEST(LauncherCodePage, MatchesTarvosForEveryPrintableByte) {
  for (int b = 0x20; b < 0x100; ++b) {
    if (b == 0x7F) continue;
    SCOPED_TRACE(b);
    EXPECT_EQ(toCp437(platform::cp437ToUnicode(uint8_t(b))), uint8_t(b));
  }
  EXPECT_EQ(toCp437(U'\n'), std::nullopt);
  EXPECT_EQ(toCp437(U'\u20AC'), std::nullopt);
}

}  // namespace
}  // namespace tarvo::launcher::test
