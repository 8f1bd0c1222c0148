#include "toolkit/widgets.h"

#include "../device/devicetest.h"
#include "toolkit/context.h"

namespace tarvo::toolkit {
namespace {

class WidgetsTest : public device::DeviceTest {
 protected:
  Toolkit toolkit_;
  ToolkitScope scope_{toolkit_};
};

TEST_F(WidgetsTest, SaveSlotsAreIndependent) {
  auto& draw = device::dev().draw;
  draw = {3, 1, 0, 1, 1};
  saveDrawState(1);
  draw = {15, 2, 2, 0, 0};
  saveDrawState(2);  // a clock update in the middle of a widget
  draw = {9, 0, 1, 2, 2};
  restoreDrawState(2);
  EXPECT_EQ(draw.textColour, 15);
  restoreDrawState(1);
  EXPECT_EQ(draw.textColour, 3);
  EXPECT_EQ(draw.font, 1);
  EXPECT_EQ(draw.horizontalAlign, 1);
  restoreDrawState(3);  // no such slot: nothing changes
  EXPECT_EQ(draw.textColour, 3);
}

}  // namespace
}  // namespace tarvo::toolkit
