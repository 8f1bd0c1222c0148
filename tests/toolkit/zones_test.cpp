/*
 * Pins down how hot zones are registered, looked up by key, hit by clicks and drawn as buttons, by
 * reading the toolkit's state and the pixels of the emulated screen. Zones sit in one table, with
 * a separator slot opening a level; searches run from the top slot downwards, so later zones win
 * and a covered window stays silent. The fixture has already opened one full-screen level, so
 * tests that count slots reset the table first. Key lookup also depends on the current rectangle
 * and leaves its result in lastLookup, which the press animation then works from.
 */
#include "toolkit/zones.h"

#include <set>
#include <utility>
#include <vector>

#include "device/draw.h"
#include "device/text.h"
#include "zonefixture.h"

namespace tarvo::toolkit {
namespace {

using Offsets = std::set<std::pair<int, int>>;

class ZonesTest : public ZoneFixture {
 protected:
  // A fresh screen-wide level holding one zone per key, left to right.
  void levelWith(const std::vector<uint8_t>& keys) {
    // Throws away the fixture's level so that slot numbers are predictable: the new separator
    // takes slot 1 and keys[i] lands in slot 2 + i. Opening the level also sets the current
    // rectangle to the full screen, so no zone here is rejected for its position.
    toolkit_.zones = ZoneTable{};
    openZoneLevel();
    for (size_t i = 0; i < keys.size(); ++i)
      registerZone(uint16_t(10 + 20 * i), 10, uint16_t(25 + 20 * i), 25, 0, keys[i]);
  }

  // The pixels of `colour` inside a button's bevel, relative to its left edge.
  Offsets inside(const HotZone& z, uint8_t colour) {
    Offsets found;
    const Picture p = picture();
    // Three pixels are skipped on each side, one for the outline and two for the bevel, so black
    // or white border lines can't be mistaken for label pixels. Rows stay absolute while columns
    // are relative to the button.
    for (int y = z.top + 3; y <= z.bottom - 3; ++y)
      for (int x = z.left + 3; x <= z.right - 3; ++x)
        if (p[y * 640 + x] == colour) found.emplace(x - z.left, y);
    return found;
  }

  // Refers to the slot that is on top at the time of the call; after another registration the same
  // call yields a different slot.
  const HotZone& topZone() { return toolkit_.zones.slots[toolkit_.zones.zoneTop]; }
};

TEST_F(ZonesTest, LookupFoldsLettersAndUmlauts) {
  struct Case {
    std::vector<uint8_t> zones;
    uint8_t key;
    int found;  // index into zones, -1 for none
  };
  // With {'W', 'w'} and key 'W' the answer is index 1, because the lower-case zone is tried before
  // the exact match. Folding does not reach digits: '1' is 0x31 and must not meet 0x11. From 0x80
  // it works one way, so 0x87 - 0x20 = 0x67 finds 'g', but 'g' does not find 0x87.
  const Case cases[] = {
      {{'w', 'W'}, 'w', 0},  {{'w', 'W'}, 'W', 0},  {{'W', 'w'}, 'W', 1},  // the lower-case zone first
      {{'W'}, 'w', 0},       {{'w'}, 'W', 0},       {{'a', 'a'}, 'a', 1},  // the latest zone first
      {{0x84}, 0x8E, 0},     {{0x8E}, 0x84, 0},     {{0x81}, 0x9A, 0},     {{0x9A}, 0x81, 0},
      {{0x94}, 0x99, 0},     {{0x99}, 0x94, 0},     {{0x84, 0x8E}, 0x8E, 1}, {{0x8E, 0x84}, 0x84, 1},
      {{0x11}, '1', -1},     {{'1'}, 0x11, -1},     {{13}, 13, 0},
      {{'g'}, 0x87, 0},      {{0x87}, 'g', -1},  // other codes from 0x80 try 0x20 lower
  };
  for (const Case& c : cases) {
    levelWith(c.zones);
    // Slot 0 means not found. Index 0 becomes slot 2, since the level's separator occupies slot 1.
    const uint16_t expected = c.found < 0 ? 0 : uint16_t(2 + c.found);
    EXPECT_EQ(findZone(c.key), expected) << "key " << int(c.key) << " zones " << c.zones.size();
  }
}

TEST_F(ZonesTest, LookupCopiesTheZoneOrClearsLeft) {
  registerZone(50, 60, 120, 80, 3, 'x');
  setLabelColour(14);
  setZoneEnabled('x', 0);
  // Asks with the upper-case letter, yet the copy must carry the key as registered, 'x'.
  const uint16_t slot = findZone('X');
  ASSERT_NE(slot, 0);
  const HotZone& l = toolkit_.lastLookup;
  EXPECT_EQ(slot, toolkit_.zones.zoneTop);
  EXPECT_EQ(l.left, 50);
  EXPECT_EQ(l.top, 60);
  EXPECT_EQ(l.right, 120);
  EXPECT_EQ(l.bottom, 80);
  EXPECT_EQ(l.scheme, 3);
  EXPECT_EQ(l.labelColour, 14);
  EXPECT_EQ(l.enabled, 0);  // disabled zones are found too
  EXPECT_EQ(l.key, 'x');

  // Has to follow the successful lookup: left still holds 50 from it, so reading 0 proves that the
  // miss cleared it.
  EXPECT_EQ(findZone('q'), 0);
  EXPECT_EQ(toolkit_.lastLookup.left, 0);
}

TEST_F(ZonesTest, LookupOnlyFindsZonesWhollyInsideCurrent) {
  struct Case {
    uint16_t left, top, right, bottom;
    bool found;
  };
  // The limits are inclusive: a zone equal to the current rectangle is found, and sticking out by
  // one pixel on a single side is enough to lose it.
  const Case cases[] = {
      {100, 100, 300, 200, true},  {99, 100, 300, 200, false}, {100, 99, 300, 200, false},
      {100, 100, 301, 200, false}, {100, 100, 300, 201, false},
  };
  for (const Case& c : cases) {
    levelWith({});
    registerZone(c.left, c.top, c.right, c.bottom, 0, 'k');
    // Must come after levelWith, because opening a level resets the current rectangle to the full
    // screen.
    toolkit_.windows.current = Rect{100, 100, 300, 200};
    EXPECT_EQ(findZone('k') != 0, c.found) << c.left << "," << c.top << "," << c.right << "," << c.bottom;
  }
}

TEST_F(ZonesTest, LevelsOpenAndDrop) {
  // A rectangle that no level would set, so the check after openZoneLevel shows that the call
  // itself replaced it.
  toolkit_.windows.current = Rect{1, 2, 3, 4};
  registerZone(10, 10, 20, 20, 0, 'a');
  const uint16_t below = toolkit_.zones.zoneTop;
  openZoneLevel();
  EXPECT_EQ(toolkit_.windows.current, (Rect{0, 0, 640, 480}));
  registerZone(30, 10, 40, 20, 0, 'b');
  registerZone(50, 10, 60, 20, 0, 'c');
  // Removes 'c', 'b' and the separator beneath them, which leaves 'a' on top again.
  dropZoneLevel();
  EXPECT_EQ(toolkit_.zones.zoneTop, below);
  dropZoneLevel();  // the fixture's level
  EXPECT_EQ(toolkit_.zones.zoneTop, 0);

  // Without a separator to stop at, dropping must end at slot 0 and take both zones with it.
  registerZone(10, 10, 20, 20, 0, 'd');  // no separator at all
  registerZone(30, 10, 40, 20, 0, 'e');
  dropZoneLevel();
  EXPECT_EQ(toolkit_.zones.zoneTop, 0);
}

TEST_F(ZonesTest, CoveredWindowAnswersNeitherKeyNorClick) {
  drawButton(100, 100, 200, 130, 0, 'k');
  // The new window fully encloses button 'k', so 'k' passes the current-rectangle test. It is the
  // level boundary that has to silence it.
  openLevel(50, 50, 400, 300);
  drawButton(250, 200, 320, 220, 0, 'n');
  EXPECT_EQ(findZone('k'), 0);
  // This point is inside 'k' and inside the covering window but outside 'n', so an answer could
  // only come from the lower level.
  EXPECT_EQ(click(150, 115), 0);
  EXPECT_NE(findZone('n'), 0);
  EXPECT_EQ(click(260, 210), 'n');

  popLevel();
  EXPECT_NE(findZone('k'), 0);
  EXPECT_EQ(click(150, 115), 'k');
  EXPECT_EQ(findZone('n'), 0);
}

TEST_F(ZonesTest, ClickHitsLeftAndTopBordersNotRightAndBottom) {
  registerZone(100, 100, 200, 150, 0, 'c');
  struct Case {
    uint16_t x, y;
    bool hit;
  };
  // A hit needs left <= x < right and top <= y < bottom: with right = 200, x = 199 hits and 200
  // misses. Two zones sharing an edge therefore never both claim a click on it.
  const Case cases[] = {
      {100, 120, true}, {199, 120, true}, {200, 120, false}, {99, 120, false},
      {150, 100, true}, {150, 149, true}, {150, 150, false}, {150, 99, false},
  };
  for (const Case& c : cases) EXPECT_EQ(click(c.x, c.y), c.hit ? 'c' : 0) << c.x << "," << c.y;
}

TEST_F(ZonesTest, ClickSearchIgnoresStateAndCurrentButNotSlotZero) {
  registerZone(100, 100, 200, 150, 0, 'p');
  registerZone(150, 100, 250, 150, 0, 'q');
  setZoneEnabled('q', 0);
  // Both zones lie outside this rectangle, so findZone would reject them; the click search must
  // not consult it.
  toolkit_.windows.current = Rect{0, 0, 10, 10};
  EXPECT_EQ(click(160, 120), 'q');  // the latest zone, though disabled and outside current
  EXPECT_EQ(click(120, 120), 'p');

  toolkit_.zones = ZoneTable{};
  // Written directly because registration starts at slot 1. The click search has to stop before
  // slot 0 even though this zone covers (300, 300).
  toolkit_.zones.slots[0] = HotZone{10, 10, 600, 400, 's', 0, 0, 1};
  registerZone(20, 20, 40, 40, 0, 't');
  EXPECT_EQ(click(300, 300), 0);
  EXPECT_EQ(click(30, 30), 't');
}

TEST_F(ZonesTest, FullTableIgnoresFurtherZones) {
  toolkit_.zones = ZoneTable{};
  // With no separator, key i ends up in slot i, so slot 79 holding key 79 later proves that the
  // last zone was not overwritten.
  for (uint16_t i = 1; i <= 79; ++i) registerZone(i, 10, uint16_t(i + 1), 20, 0, uint8_t(i));
  registerZone(300, 300, 320, 320, 0, 0xF0);
  EXPECT_EQ(toolkit_.zones.zoneTop, 79);
  EXPECT_EQ(toolkit_.zones.slots[79].key, 79);
  EXPECT_EQ(findZone(0xF0), 0);
  EXPECT_EQ(click(310, 310), 0);
  // A text button also stores its label colour in its zone. When registration is refused, that
  // colour, 9, must not end up in the zone that happens to be on top.
  textButton(3, 1, 0, 9, "Hilfe", 'H');
  EXPECT_EQ(toolkit_.zones.zoneTop, 79);
  EXPECT_EQ(toolkit_.zones.slots[79].key, 79);
  EXPECT_EQ(toolkit_.zones.slots[79].labelColour, 0);
}

struct Spot {
  uint16_t x, y;
  uint8_t colour;
};

TEST_F(ZonesTest, RaisedButtonLinesAndRing) {
  // Colour 3 is used by no part of this button, so any pixel still showing 3 was left alone.
  device::fillBoxRaw(50, 50, 300, 200, 3);
  drawButton(180, 124, 100, 100, 0, 'b');  // corners in any order
  EXPECT_EQ(topZone().left, 100);
  EXPECT_EQ(topZone().top, 100);
  EXPECT_EQ(topZone().right, 180);
  EXPECT_EQ(topZone().bottom, 124);
  EXPECT_EQ(topZone().key, 'b');
  // The corner spots fix which bevel line wins. Row 101 is light up to x = 178 and gives way to
  // the dark column at 179; the light column 101 ends at y = 122, where the dark row 123 takes
  // over. The ring one pixel outside is dark at left and top, light at right and bottom, and
  // leaves (181, 99) unpainted.
  const Spot spots[] = {
      {140, 112, 7},                                              // face
      {100, 112, 0}, {180, 112, 0}, {140, 100, 0}, {140, 124, 0}, // outline
      {101, 112, 15}, {102, 112, 15}, {103, 112, 7}, {140, 101, 15}, {140, 102, 15},
      {179, 112, 8}, {178, 112, 8}, {140, 123, 8}, {140, 122, 8}, {177, 112, 7},
      {178, 101, 15}, {179, 101, 8}, {101, 123, 8}, {101, 122, 15}, {102, 122, 8},
      {99, 99, 8}, {99, 125, 15}, {140, 99, 8}, {140, 125, 15}, {181, 100, 15}, {181, 99, 3},  // ring
      {98, 112, 3}, {182, 112, 3},
  };
  for (const Spot& s : spots) EXPECT_EQ(pixel(s.x, s.y), s.colour) << s.x << "," << s.y;
  EXPECT_TRUE(pointerShown());
}

TEST_F(ZonesTest, SchemesPickFaceAndShadeAndOnlyGreyFacesGetTheRing) {
  struct Case {
    uint8_t scheme, face, shade;
    bool ring;
  };
  // Schemes 7 and 9 share face 7 and both get the ring, while 6 has the same shade but no ring, so
  // the face colour decides. The zone still stores the scheme as passed, 9 and not 7.
  const Case cases[] = {{2, 10, 2, false}, {6, 6, 8, false}, {7, 7, 8, true}, {9, 7, 8, true}};
  for (const Case& c : cases) {
    // Repainted for each case, otherwise a ring from the case before would still be seen at (99,
    // 112).
    device::fillBoxRaw(50, 50, 300, 200, 3);
    drawButton(100, 100, 180, 124, c.scheme, 'b');
    EXPECT_EQ(pixel(140, 112), c.face) << int(c.scheme);
    EXPECT_EQ(pixel(179, 112), c.shade) << int(c.scheme);
    EXPECT_EQ(pixel(99, 112), c.ring ? c.shade : 3) << int(c.scheme);
    EXPECT_EQ(topZone().scheme, c.scheme);
  }
}

TEST_F(ZonesTest, ButtonIsClippedToTheTopWindow) {
  // The stack entry ends at (396, 296); buttons are clipped 4 pixels further out, at (400, 300).
  openLevel(200, 150, 400, 300);  // clip rectangle (200, 150)-(400, 300)
  device::fillBoxRaw(190, 140, 460, 330, 3);
  drawButton(350, 280, 450, 320, 1, 'c');
  EXPECT_EQ(topZone().right, 400);
  EXPECT_EQ(topZone().bottom, 300);
  // The outline runs along the clipped edge, so the button is drawn complete at its reduced size
  // instead of being cut open.
  EXPECT_EQ(pixel(400, 290), 0);
  EXPECT_EQ(pixel(420, 290), 3);
  EXPECT_EQ(pixel(380, 310), 3);

  const uint16_t before = toolkit_.zones.zoneTop;
  drawButton(410, 160, 450, 200, 1, 'd');  // wholly outside
  EXPECT_EQ(toolkit_.zones.zoneTop, before);
  EXPECT_EQ(pixel(430, 180), 3);
}

TEST_F(ZonesTest, PressedButtonLines) {
  device::fillBoxRaw(50, 50, 300, 200, 3);
  // A pressed button is a picture only: it must not add a zone.
  const uint16_t zones = toolkit_.zones.zoneTop;
  drawPressedButton(100, 100, 180, 124, 0);
  EXPECT_EQ(toolkit_.zones.zoneTop, zones);
  const Spot spots[] = {
      {140, 112, 8}, {100, 112, 0}, {101, 112, 0}, {102, 112, 0}, {103, 112, 8}, {140, 101, 0},
      {140, 102, 0}, {179, 112, 7}, {178, 112, 7}, {140, 123, 7}, {140, 122, 7}, {178, 123, 7},
      {180, 112, 0}, {140, 124, 0}, {99, 99, 3},   {181, 112, 3},
  };
  for (const Spot& s : spots) EXPECT_EQ(pixel(s.x, s.y), s.colour) << s.x << "," << s.y;
}

TEST_F(ZonesTest, PressShowsTheSunkenLookFor130MsAndRestoresEveryPixel) {
  // Striped rows make a background row restored to the wrong place visible in the picture
  // comparison.
  for (uint16_t y = 90; y < 140; ++y) device::drawSpanRaw(90, y, 190, uint8_t(y % 16));
  drawButton(101, 103, 170, 127, 1, 'p');
  device::putPixelRaw(130, 110, 14);  // something on the face that a redraw would lose
  const Picture before = picture();
  // animatePress takes no arguments; this lookup selects the zone it works on.
  ASSERT_NE(findZone('p'), 0);

  platform::Machine& m = device::pc();
  const uint64_t start = m.now();
  uint8_t at129 = 0, at131 = 0;
  bool shownWhilePressed = false, restoredAt131 = false;
  // Machine time counts in microseconds, so this fires 1 ms before the sunken look ends. Both
  // timers run out within the 230 ms of animatePress, while the captured locals are still alive.
  m.scheduleTimer(start + 129000, [&] {
    at129 = pixel(140, 115);
    shownWhilePressed = pointerShown();
  });
  m.scheduleTimer(start + 131000, [&] {
    at131 = pixel(140, 115);
    restoredAt131 = picture() == before;
  });
  animatePress();
  EXPECT_EQ(at129, 1);  // sunken fill of scheme 1
  EXPECT_TRUE(shownWhilePressed);
  EXPECT_EQ(at131, 9);
  EXPECT_TRUE(restoredAt131);
  // 130 ms pressed plus 100 ms after the restore, before the call returns.
  EXPECT_EQ(m.now() - start, 230000u);
  EXPECT_TRUE(picture() == before);
  EXPECT_TRUE(pointerShown());
}

TEST_F(ZonesTest, ZoneTooLargeForThePressBufferIsDrawnRaisedAgain) {
  struct Case {
    uint16_t bottom;
    bool fits;  // 16 bytes a row: 256 rows fill the buffer exactly
  };
  // Rows 8 to 263 make 256 rows, or 256 * 16 = 4096 bytes; one row more needs 4112 and no longer
  // fits.
  for (const Case c : {Case{263, true}, Case{264, false}}) {
    drawButton(8, 8, 120, c.bottom, 0, 'b');
    // A mark that tells the two paths apart: restoring saved pixels brings 14 back, redrawing the
    // raised button leaves the face colour 7.
    device::putPixelRaw(60, 60, 14);
    const uint16_t zones = toolkit_.zones.zoneTop;
    ASSERT_NE(findZone('b'), 0);
    uint8_t pressed = 0;
    device::pc().scheduleTimer(device::pc().now() + 65000, [&] { pressed = pixel(60, 100); });
    animatePress();
    EXPECT_EQ(pressed, 8) << c.bottom;
    EXPECT_EQ(pixel(60, 60), c.fits ? 14 : 7) << c.bottom;
    EXPECT_EQ(pixel(9, 100), 15) << c.bottom;
    EXPECT_EQ(pixel(60, 100), 7) << c.bottom;
    // Redrawing the button after the press must not register its zone a second time.
    EXPECT_EQ(toolkit_.zones.zoneTop, zones);
  }
}

TEST_F(ZonesTest, TextButtonPlacesAndSizesTheButton) {
  struct Case {
    uint16_t position, widthClass, left, right;
  };
  // Positions step by 80 from x = 4, so position 2 starts at 84 and 8 at 564; 9 falls back to the
  // first place. Position 0 is set against the right end at 635. Width class 0 acts like 1 (70
  // pixels) and 5 like 2 (150 pixels).
  const Case cases[] = {
      {1, 1, 4, 74},   {1, 0, 4, 74},   {1, 5, 4, 154},  {2, 2, 84, 234},
      {8, 1, 564, 634}, {9, 1, 4, 74},  {0, 1, 565, 635}, {0, 2, 485, 635},
  };
  device::DrawState& ds = device::dev().draw;
  for (const Case& c : cases) {
    device::fillBoxRaw(0, 440, 636, 476, 3);
    ds = device::DrawState{5, 2, 0, 0, 0};
    textButton(c.position, c.widthClass, 4, 0, "Hilfe", 'q');
    const HotZone& z = topZone();
    EXPECT_EQ(z.left, c.left) << c.position << "/" << c.widthClass;
    EXPECT_EQ(z.right, c.right) << c.position << "/" << c.widthClass;
    EXPECT_EQ(z.top, 455);
    EXPECT_EQ(z.bottom, 475);
    EXPECT_EQ(z.scheme, 4);
    EXPECT_EQ(z.key, 'q');
    EXPECT_EQ(ds.textColour, 5);  // the caller's drawing state survives
    EXPECT_EQ(ds.font, 2);

    // The label lies centred at (X, B - 11): drawing it there again adds nothing.
    const uint16_t w = uint16_t(c.right - c.left);
    // At position 0 with width 70 this gives 636 - 35 - 1 = 600, the middle of 565 to 635.
    const uint16_t x = c.position == 0 ? uint16_t(636 - w / 2 - 1) : uint16_t(c.left + w / 2);
    // Hotkey 'q' does not occur in "Hilfe", so the black pixels are the label alone, without an
    // underline.
    const Offsets label = inside(z, 0);
    EXPECT_FALSE(label.empty());
    device::setFont(1, 0);
    device::setTextColour(0);
    device::setTextAlign(1, 1);
    device::drawText(x, 465, "Hilfe");
    EXPECT_EQ(inside(z, 0), label) << c.position << "/" << c.widthClass;
  }
}

TEST_F(ZonesTest, HotkeyIsUnderlinedAtItsFirstExactOccurrence) {
  struct Case {
    const char* label;
    uint8_t hotkey;
    int firstColumn;  // of the underlined character's cell, -1 for none
  };
  // Cells are 8 wide and the underline is centred one pixel left of the label, at 34 from the
  // button's edge. "Hilfe" gives 34 - 20 = 14, and its 'e' 14 + 4 * 8 = 46. "Abbruch" gives 34 -
  // 28 = 6, so the first 'b' is at 14. The match is case-sensitive.
  const Case cases[] = {
      {"Hilfe", 'H', 14}, {"Hilfe", 'h', -1}, {"Hilfe", 'e', 46}, {"Abbruch", 'b', 14}, {"Abbruch", 'B', -1},
  };
  for (const Case& c : cases) {
    // Draws the same label without an underline first; whatever the second drawing adds must be
    // the underline.
    textButton(1, 1, 0, 0, c.label, 'q');  // not in the label
    const Offsets plain = inside(topZone(), 0);
    textButton(1, 1, 0, 0, c.label, c.hotkey);
    Offsets extra;
    for (const auto& p : inside(topZone(), 0))
      if (!plain.count(p)) extra.insert(p);
    if (c.firstColumn < 0) {
      EXPECT_TRUE(extra.empty()) << c.label << " " << c.hotkey;
      continue;
    }
    EXPECT_FALSE(extra.empty()) << c.label << " " << c.hotkey;
    for (const auto& [dx, y] : extra) {
      EXPECT_GE(dx, c.firstColumn) << c.label << " " << c.hotkey;
      EXPECT_LE(dx, c.firstColumn + 7) << c.label << " " << c.hotkey;
    }
  }
}

TEST_F(ZonesTest, OkButtonAnswersToEnterAndCarriesAFrame) {
  okButton(0, 0);
  const uint16_t slot = toolkit_.zones.zoneTop;
  EXPECT_EQ(toolkit_.zones.slots[slot].key, 13);
  EXPECT_EQ(findZone(13), slot);
  // The button is labelled with O but its key has been replaced by Enter, so neither case of the
  // letter may find it.
  EXPECT_EQ(findZone('O'), 0);
  EXPECT_EQ(findZone('o'), 0);
  // X = 39, B = 476: the frame (26, 459)-(50, 471) around the word.
  for (const Spot s : {Spot{26, 465, 0}, Spot{50, 465, 0}, Spot{39, 459, 0}, Spot{39, 471, 0}, Spot{25, 465, 7},
                       Spot{51, 465, 7}, Spot{39, 458, 7}, Spot{39, 472, 7}})
    EXPECT_EQ(pixel(s.x, s.y), s.colour) << s.x << "," << s.y;
}

// Follows from the lookup order: with both 'o' and 'O' present the lower-case zone is found first,
// so the earlier zone receives key 13 and the new button keeps 'O'.
TEST_F(ZonesTest, OkButtonRekeysAnEarlierLowerCaseOZone) {
  registerZone(300, 100, 380, 130, 0, 'o');
  const uint16_t earlier = toolkit_.zones.zoneTop;
  okButton(0, 0);
  EXPECT_EQ(toolkit_.zones.slots[earlier].key, 13);
  EXPECT_EQ(topZone().key, 'O');
  EXPECT_EQ(findZone(13), earlier);
}

TEST_F(ZonesTest, CancelAndBackButtonsAtTheRightEnd) {
  struct Case {
    void (*make)(uint8_t, uint8_t);
    const char* label;
    uint8_t key;
  };
  // The literal is split because 'c' is a hex digit and would otherwise be read as part of the
  // \x81 escape.
  for (const Case c : {Case{cancelButton, "Abbruch", 'A'}, Case{backButton, "zur\x81" "ck", 'z'}}) {
    device::fillBoxRaw(0, 440, 636, 476, 3);
    c.make(2, 15);
    const HotZone& z = topZone();
    EXPECT_EQ(z.left, 565) << c.label;
    EXPECT_EQ(z.right, 635) << c.label;
    EXPECT_EQ(z.key, c.key) << c.label;
    EXPECT_EQ(z.labelColour, 15) << c.label;
    const Offsets label = inside(z, 15);
    EXPECT_FALSE(label.empty());
    char line[20];
    underlineFor(c.label, c.key, line);
    device::setFont(1, 0);
    device::setTextColour(15);
    device::setTextAlign(1, 1);
    device::drawText(600, 465, c.label);
    // The underline is a second string centred one pixel left of the label; drawn at 600 it would
    // add pixels and break the comparison.
    device::drawText(599, 465, line);
    EXPECT_EQ(inside(z, 15), label) << c.label;
  }
}

TEST_F(ZonesTest, ColourZoneIsAFramedFieldWithItsRectangleAsGiven) {
  colourZone(200, 200, 240, 230, 12, 'c');
  EXPECT_EQ(pixel(220, 215), 12);
  EXPECT_EQ(pixel(200, 215), 0);
  EXPECT_EQ(pixel(220, 230), 0);
  const HotZone& z = topZone();
  EXPECT_EQ(z.left, 200);
  EXPECT_EQ(z.bottom, 230);
  // For a colour field the scheme slot holds the fill colour itself.
  EXPECT_EQ(z.scheme, 12);
  EXPECT_EQ(z.key, 'c');
  EXPECT_EQ(z.enabled, 1);
}

}  // namespace
}  // namespace tarvo::toolkit
