/*
 * Checks that switching a button off or on changes two things together: the enabled flag of its
 * hot zone and its look on the screen. The tests make buttons in an open zone level, call the
 * disable and enable functions, and compare whole pictures or single pixels from before and after.
 * A call that does not change the state must not draw, and disableZone and enableZone change the
 * flag alone.
 */
#include "toolkit/buttonstates.h"

#include "device/draw.h"
#include "zonefixture.h"

namespace tarvo::toolkit {
namespace {

bool sameZones(const ZoneTable& a, const ZoneTable& b) {
  if (a.zoneTop != b.zoneTop) return false;
  // All slots are compared, also those above zoneTop, so a stray write into an unused slot shows
  // up as well.
  for (size_t i = 0; i < a.slots.size(); ++i) {
    const HotZone &x = a.slots[i], &y = b.slots[i];
    if (x.left != y.left || x.top != y.top || x.right != y.right || x.bottom != y.bottom || x.key != y.key ||
        x.scheme != y.scheme || x.labelColour != y.labelColour || x.enabled != y.enabled)
      return false;
  }
  return true;
}

// A window (100, 100)-(540, 380) with a button row: its bottom-row buttons
// run from y 355 to 375.
class ButtonStatesTest : public ZoneFixture {
 protected:
  ButtonStatesTest() { openLevel(100, 100, 540, 380); }

  // findZone answers 0 when no zone has the key. The check is not fatal, so a failing test goes on
  // with slot 0.
  HotZone& zoneOf(uint8_t key) {
    const uint16_t slot = findZone(key);
    EXPECT_NE(slot, 0) << "no zone for " << int(key);
    return toolkit_.zones.slots[slot];
  }
};

TEST_F(ButtonStatesTest, DisabledButtonTurnsGreyAndEnablingRestoresIt) {
  textButton(2, 1, 3, 14, "Hilfe", 'H');
  const Picture raised = picture();
  // An unusual text colour and font are set here so that the end of the test can tell whether the
  // redraws gave the caller's values back.
  device::dev().draw = device::DrawState{5, 2, 0, 0, 0};

  disableButton("Hilfe", 'H');
  EXPECT_EQ(zoneOf('H').enabled, 0);
  const Picture grey = picture();
  int relabelled = 0;
  for (size_t i = 0; i < raised.size(); ++i) {
    if (raised[i] == grey[i]) continue;
    // Each changed pixel must go from 14 to 3: only the label is recoloured, while face and edges
    // stay as they were.
    EXPECT_EQ(raised[i], 14) << "pixel " << i % 640 << "," << i / 640;
    EXPECT_EQ(grey[i], 3) << "pixel " << i % 640 << "," << i / 640;
    ++relabelled;
  }
  // Without this the loop above would also pass if disabling drew nothing.
  EXPECT_GT(relabelled, 0);

  enableButton("Hilfe", 'H');
  EXPECT_EQ(zoneOf('H').enabled, 1);
  EXPECT_TRUE(picture() == raised);
  EXPECT_EQ(device::dev().draw.textColour, 5);
  EXPECT_EQ(device::dev().draw.font, 2);
  EXPECT_TRUE(pointerShown());
}

TEST_F(ButtonStatesTest, ButtonIsRedrawnOnlyWhenItsStateChanges) {
  textButton(1, 1, 0, 0, "Hilfe", 'H');
  const uint16_t markX = 110, markY = 360;  // on the face, clear of the label
  // The mark is a probe for redrawing: a redraw paints the face colour 7 over it, while a call
  // that draws nothing leaves it at 14. It has to be set again after each redraw.
  auto mark = [&] { device::putPixelRaw(markX, markY, 14); };

  mark();
  enableButton("Hilfe", 'H');  // already enabled
  EXPECT_EQ(pixel(markX, markY), 14);
  disableButton("Hilfe", 'H');
  EXPECT_EQ(pixel(markX, markY), 7);
  mark();
  disableButton("Hilfe", 'H');  // already disabled
  EXPECT_EQ(pixel(markX, markY), 14);
  EXPECT_EQ(zoneOf('H').enabled, 0);
  enableButton("Hilfe", 'H');
  EXPECT_EQ(pixel(markX, markY), 7);
}

TEST_F(ButtonStatesTest, OkButtonLosesItsFrameForAnUnderscore) {
  okButton(0, 0);
  const uint16_t x = 104 + 35, frameLeft = x - 13;  // frame (126, 359)-(150, 371)
  ASSERT_EQ(pixel(frameLeft, 365), 0);
  disableOkButton();
  EXPECT_EQ(zoneOf(13).enabled, 0);
  EXPECT_EQ(pixel(frameLeft, 365), 7);
  int underscore = 0;
  for (uint16_t px = 120; px < 160; ++px) underscore += pixel(px, 370) == 8;
  EXPECT_GT(underscore, 0);

  enableOkButton();
  EXPECT_EQ(zoneOf(13).enabled, 1);
  EXPECT_EQ(pixel(frameLeft, 365), 7);  // the frame is not drawn again
  for (uint16_t px = 120; px < 160; ++px) EXPECT_NE(pixel(px, 370), 8) << px;
}

// Their labels and keys are the ones the buttons were made with: the round
// trip redraws each exactly as it was.
TEST_F(ButtonStatesTest, StandardFormsRedrawTheirButtons) {
  struct Case {
    void (*make)(uint8_t, uint8_t);
    void (*disable)();
    void (*enable)();
    uint8_t key;
  };
  for (const Case c : {Case{cancelButton, disableCancelButton, enableCancelButton, 'A'},
                       Case{backButton, disableBackButton, enableBackButton, 'z'}}) {
    // A fresh level drops the zones of the previous form, so the lookup by key can only meet the
    // button made in this pass.
    dropZoneLevel();
    openZoneLevel();
    toolkit_.windows.current = Rect{100, 100, 540, 380};
    c.make(0, 0);
    const Picture raised = picture();
    c.disable();
    EXPECT_EQ(zoneOf(c.key).enabled, 0) << c.key;
    EXPECT_FALSE(picture() == raised) << c.key;
    c.enable();
    EXPECT_EQ(zoneOf(c.key).enabled, 1) << c.key;
    EXPECT_TRUE(picture() == raised) << c.key;
  }
}

TEST_F(ButtonStatesTest, MissingButtonChangesNothing) {
  textButton(1, 1, 0, 0, "Hilfe", 'H');
  // Two other buttons are present, so a failed lookup that fell through to some existing zone
  // would show in the picture or the table.
  drawButton(200, 150, 300, 180, 0, 'r');
  const Picture before = picture();
  const ZoneTable zones = toolkit_.zones;
  disableButton("Hinzuf\x81gen", 'f');
  EXPECT_TRUE(picture() == before);
  EXPECT_TRUE(sameZones(toolkit_.zones, zones));
  enableButton("Hinzuf\x81gen", 'f');
  disableZone('f');
  EXPECT_TRUE(picture() == before);
  EXPECT_TRUE(sameZones(toolkit_.zones, zones));
}

TEST_F(ButtonStatesTest, DisableZoneSilencesARaisedButtonWithoutRedrawingIt) {
  drawButton(200, 150, 300, 180, 0, 'r');
  const Picture before = picture();
  // The zone was made with a small r: the lookup ignores the case of letters.
  disableZone('R');
  EXPECT_EQ(findZone('r'), toolkit_.zones.zoneTop);
  // findZone on the line before has filled lastLookup, so the order of these two checks matters.
  EXPECT_EQ(toolkit_.lastLookup.enabled, 0);
  EXPECT_TRUE(picture() == before);
  enableZone('r');
  EXPECT_EQ(zoneOf('r').enabled, 1);
  EXPECT_TRUE(picture() == before);
}

TEST_F(ButtonStatesTest, OnlyBottomRowButtonsChangeState) {
  struct Case {
    uint16_t above;  // pixels between the zone's top and the window's bottom (376)
    uint8_t start;
    bool disable;
    uint8_t expected;
  };
  // The limit lies between 21 and 22 pixels. A top at 376 - 21 = 355 is in the bottom row and the
  // call takes effect; at 354 it is ignored, and the flag keeps its start value.
  const Case cases[] = {
      {22, 1, true, 1}, {22, 0, false, 0}, {21, 1, true, 0}, {21, 0, false, 1},
  };
  for (const Case& c : cases) {
    dropZoneLevel();
    openZoneLevel();
    toolkit_.windows.current = Rect{100, 100, 540, 380};
    const uint16_t top = uint16_t(376 - c.above);
    drawButton(300, top, 370, uint16_t(top + 20), 0, 'x');
    setZoneEnabled('x', c.start);
    const Picture before = picture();
    if (c.disable)
      disableButton("x", 'x');
    else
      enableButton("x", 'x');
    EXPECT_EQ(zoneOf('x').enabled, c.expected) << c.above << " " << c.disable;
    // The picture may stay the same exactly when the flag does, which ties each redraw to a real
    // change of state.
    EXPECT_EQ(picture() == before, c.expected == c.start) << c.above << " " << c.disable;
  }
}

}  // namespace
}  // namespace tarvo::toolkit
