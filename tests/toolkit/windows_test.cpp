/*
 * Checks the window stack through its visible effects: stack entries, zone levels, the pointer's
 * range and the pixels on screen. Opening a window draws it, drops windows whose lower right
 * corner it reaches, and with a button row pushes an entry and a zone level. An entry's right and
 * bottom lie 4 pixels inside the rectangle used for the key search, and the pointer is confined to
 * the entry. A dialog adds a stop level below which nothing is popped until it closes. Many tests
 * build their start with openMainWindow, which also clears away what an earlier loop pass left
 * open.
 */
#include "toolkit/windows.h"

#include <functional>
#include <string>

#include "device/draw.h"
#include "device/mouse.h"
#include "device/windowservices.h"
#include "platform/dos.h"
#include "toolkittest.h"
#include "toolkit/zones.h"

namespace tarvo::toolkit {
namespace {

constexpr Rect kScreen{0, 0, 640, 480};

class WindowsTest : public ToolkitTest {
 protected:
  // The main screen's window: the base entry, then the full-screen window
  // with a button row.
  void openMainWindow() {
    // The full-screen window replaces the base entry instead of lying on it, so one window and one
    // zone level remain, at index 1.
    openBaseWindow();
    openWindow(0, 0, 640, 480, 1, 1);
  }

  // A zone in the top level, as a button of the top window would leave it.
  void addZone(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom, uint8_t key) {
    // The left edge must not be 0, because the zone search and the level drop take a slot with
    // left 0 for the separator that starts a level.
    ZoneTable& z = toolkit_.zones;
    ++z.zoneTop;
    z.slots[z.zoneTop] = HotZone{left, top, right, bottom, key, 0, 0, 1};
  }

  bool isSeparator(uint16_t slot) {
    const HotZone& h = toolkit_.zones.slots[slot];
    return h.left == 0 && h.top == 0 && h.right == 0 && h.bottom == 0 && h.key == 0;
  }
};

TEST_F(WindowsTest, TheModeSetGivesTheKeySearchTheWholeScreen) {
  EXPECT_EQ(stack().current, kScreen);
  EXPECT_EQ(stack().topIndex, 0);
}

TEST_F(WindowsTest, FullScreenWindowLeavesOneWindowAndOneLevelWhateverWasOpen) {
  // The cases run one after another without a reset, so each starts from the single window the
  // previous one left. The last one stacks three windows, fills the zone table to slot 5 and
  // narrows the key search before the full-screen window clears it all.
  const std::function<void()> before[] = {
      [] {},
      [this] { openMainWindow(); },
      [this] {
        openMainWindow();
        openWindow(100, 100, 540, 380, 2, 1);
        addZone(120, 120, 200, 150, 'a');
        openWindow(150, 150, 300, 300, 3, 1);
        addZone(160, 160, 200, 200, 'b');
        setCaptureRect(10, 10, 50, 50);
      },
  };
  for (size_t i = 0; i < std::size(before); ++i) {
    before[i]();
    openWindow(0, 0, 640, 480, 1, 1);
    SCOPED_TRACE("case " + std::to_string(i));
    EXPECT_EQ(stack().topIndex, 1);
    // The entry ends 4 pixels short of the window's corner: 640 - 4 = 636 and 480 - 4 = 476.
    EXPECT_EQ(stack().entries[1], (Rect{0, 0, 636, 476}));
    EXPECT_EQ(stack().stopLevel, 0);
    EXPECT_EQ(stack().current, kScreen);
    EXPECT_EQ(toolkit_.zones.zoneTop, 1);
    EXPECT_TRUE(isSeparator(1));
    EXPECT_EQ(pointerRange(), (Rect{0, 0, 636, 476}));
  }
}

TEST_F(WindowsTest, WindowWithButtonRowConfinesThePointerAndTheKeySearch) {
  // The same rectangle given from different corners; each order must end as (100, 100)-(540, 380).
  const Rect corners[] = {{100, 100, 540, 380}, {540, 380, 100, 100}, {100, 380, 540, 100}};
  for (const Rect& c : corners) {
    openMainWindow();
    openWindow(c.left, c.top, c.right, c.bottom, 0, 1);
    SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top));
    EXPECT_EQ(stack().topIndex, 2);
    EXPECT_EQ(stack().entries[2], (Rect{100, 100, 536, 376}));
    EXPECT_EQ(stack().current, (Rect{100, 100, 540, 380}));
    EXPECT_EQ(pointerRange(), (Rect{100, 100, 536, 376}));
    EXPECT_EQ(topWindowRect(), (Rect{100, 100, 536, 376}));
    EXPECT_EQ(toolkit_.zones.zoneTop, 2);
    EXPECT_TRUE(isSeparator(2));
  }
}

TEST_F(WindowsTest, PanelIsNeitherPushedNorGivenALevel) {
  openMainWindow();
  addZone(20, 440, 90, 460, 'x');
  openWindow(100, 100, 540, 380, 0, 0);
  EXPECT_EQ(stack().topIndex, 1);
  // Slot 1 holds the main window's separator and slot 2 the zone added above; a panel adds no
  // separator of its own.
  EXPECT_EQ(toolkit_.zones.zoneTop, 2);
  EXPECT_EQ(stack().current, kScreen);
  EXPECT_EQ(pointerRange(), (Rect{0, 0, 636, 476}));
}

// Only the right and bottom edges decide; the new window's left and top lie
// well inside the one on top. Before: the main window (entry 1, level at
// slot 1) and (100, 100)-(540, 380) (entry 2, level at slot 2, a zone at 3).
TEST_F(WindowsTest, WindowReachingTheTopWindowsLowerRightCornerReplacesIt) {
  // The comparison is with the entry's corner (536, 376), not the opened (540, 380), so 536 and
  // 376 still replace the window while 535 or 375 puts a third on top. In that case the zone count
  // goes from 3 to 4 by the new separator. A panel only drops: (639, 479) also reaches the main
  // window's (636, 476), which leaves nothing on the stack.
  struct Case {
    uint16_t x2, y2, style;
    uint16_t topIndex, zoneTop;
  } cases[] = {
      {540, 380, 1, 2, 2}, {536, 376, 1, 2, 2}, {535, 380, 1, 3, 4},
      {540, 375, 1, 3, 4}, {540, 380, 0, 1, 1}, {639, 479, 0, 0, 0},
  };
  for (const Case& c : cases) {
    openMainWindow();
    openWindow(100, 100, 540, 380, 0, 1);
    addZone(120, 120, 200, 150, 'a');
    openWindow(300, 300, c.x2, c.y2, 2, c.style);
    SCOPED_TRACE(std::to_string(c.x2) + "," + std::to_string(c.y2) + " style " + std::to_string(c.style));
    EXPECT_EQ(stack().topIndex, c.topIndex);
    EXPECT_EQ(toolkit_.zones.zoneTop, c.zoneTop);
    if (c.topIndex == 2 && c.style == 1) {
      EXPECT_EQ(stack().entries[2], (Rect{300, 300, uint16_t(c.x2 - 4), uint16_t(c.y2 - 4)}));
    }
    // Dropping a window puts the base rectangle back into the entry it vacates.
    if (c.topIndex < 2) {
      EXPECT_EQ(stack().entries[2], WindowStack::kBase);
    }
  }
}

TEST_F(WindowsTest, PanelIsClippedToTheDialogAndNotOutsideOne) {
  // The main window's body is colour 1 (scheme 1); the panel is scheme 3
  // (body and shade 3), its outline black.
  openMainWindow();
  openDialog(100, 100, 300, 250, 0, 1);
  // The dialog begins at 100, so the panel's left and top move from 50 to 100 and its frame is
  // drawn along the clipped edges. Its right edge, 250, lies inside the dialog and stays.
  openWindow(50, 50, 250, 200, 3, 0);
  EXPECT_EQ(colourAt(99, 150), 1) << "drawn outside the dialog";
  EXPECT_EQ(colourAt(150, 99), 1) << "drawn outside the dialog";
  EXPECT_EQ(colourAt(100, 150), 0);
  EXPECT_EQ(colourAt(103, 150), 3);  // the inner shade at the clipped left edge
  EXPECT_EQ(colourAt(150, 103), 3);
  EXPECT_EQ(colourAt(250, 150), 0);
  EXPECT_EQ(colourAt(251, 150), 7);  // the dialog's body
  closeDialog();

  openMainWindow();
  // The same corners as an ordinary window: it does not clip, so the panel's outline is back at
  // 50.
  openWindow(100, 100, 300, 250, 0, 1);
  openWindow(50, 50, 250, 200, 3, 0);
  EXPECT_EQ(colourAt(50, 150), 0);
  EXPECT_EQ(colourAt(53, 150), 3);
  EXPECT_EQ(colourAt(99, 150), 3);
  EXPECT_EQ(colourAt(150, 50), 0);
}

TEST_F(WindowsTest, CloseDialogWithoutDialogDoesNothing) {
  openMainWindow();
  openWindow(100, 100, 540, 380, 0, 1);
  addZone(120, 120, 200, 150, 'a');
  // A dialog opened and closed beforehand leaves its saved rectangle behind; the later closeDialog
  // must not apply such leftovers to the window opened since.
  openDialog(200, 150, 400, 300, 5, 1);
  closeDialog();
  openWindow(150, 150, 300, 300, 2, 1);

  // Copies, not references, since the live tables are compared with them after the call.
  const WindowStack stackBefore = stack();
  const ZoneTable zonesBefore = toolkit_.zones;
  const std::vector<uint8_t> screenBefore = screen();
  const Rect rangeBefore = pointerRange();
  closeDialog();
  EXPECT_EQ(stack().entries, stackBefore.entries);
  EXPECT_EQ(stack().topIndex, stackBefore.topIndex);
  EXPECT_EQ(stack().stopLevel, stackBefore.stopLevel);
  EXPECT_EQ(stack().current, stackBefore.current);
  EXPECT_EQ(stack().dialogOpen, 0);
  EXPECT_EQ(toolkit_.zones.zoneTop, zonesBefore.zoneTop);
  EXPECT_EQ(pointerRange(), rangeBefore);
  EXPECT_TRUE(screen() == screenBefore);
}

TEST_F(WindowsTest, CloseDialogPutsBackScreenStackAndPointerRange) {
  openMainWindow();
  openWindow(100, 100, 540, 380, 4, 1);
  addZone(120, 340, 190, 360, 'a');
  device::fillBoxRaw(131, 141, 419, 203, 6);  // something under the dialog's edges
  device::drawLineRaw(110, 120, 530, 370, 14);
  const std::vector<uint8_t> screenBefore = screen();
  const uint16_t zonesBefore = toolkit_.zones.zoneTop;

  // Sorted, the dialog runs from 147 to 421. Neither is a multiple of eight (18 * 8 + 3 and 52 * 8
  // + 5), so both side edges fall inside a byte of the video planes, and saving whole bytes must
  // still restore every pixel.
  openDialog(421, 307, 147, 133, 3, 1);  // corners in any order, not byte-aligned
  EXPECT_EQ(stack().dialogOpen, 1);
  // The stop level is the index of the window that was on top before the dialog, which itself
  // becomes entry 3.
  EXPECT_EQ(stack().stopLevel, 2);
  EXPECT_EQ(stack().topIndex, 3);
  EXPECT_EQ(stack().savedCurrent, (Rect{100, 100, 540, 380}));
  // Its corner (400, 290) stays short of the dialog's entry at (417, 303), so it is pushed as
  // entry 4 rather than replacing the dialog.
  openWindow(160, 150, 400, 290, 5, 1);  // a window and a panel inside the dialog
  openWindow(170, 160, 300, 200, 0, 0);
  EXPECT_EQ(stack().topIndex, 4);

  // Has to pop the inner window as well as the dialog, down to stop level 2, and only then is the
  // stop level cleared.
  closeDialog();
  EXPECT_EQ(stack().dialogOpen, 0);
  EXPECT_EQ(stack().stopLevel, 0);
  EXPECT_EQ(stack().topIndex, 2);
  EXPECT_EQ(stack().entries[3], WindowStack::kBase);
  EXPECT_EQ(stack().entries[4], WindowStack::kBase);
  EXPECT_EQ(stack().current, (Rect{100, 100, 540, 380}));
  EXPECT_EQ(pointerRange(), (Rect{100, 100, 536, 376}));
  EXPECT_EQ(toolkit_.zones.zoneTop, zonesBefore);
  // The search ends at the first separator below the top, so finding this key also shows that both
  // levels opened since are gone.
  EXPECT_EQ(device::zoneKeyAt(150, 350), 'a');
  EXPECT_TRUE(screen() == screenBefore) << "the dialog's area was not put back exactly";
}

// Clipped to a dialog it lies beside, a window turns inside out: it draws
// nothing (neither over the screen nor below line 480). The stack changes
// as for any window: the clipped corner reaches the dialog's, which is
// replaced, and a window with a button row is pushed with its level.
TEST_F(WindowsTest, WindowTurnedInsideOutByTheClippingDrawsNothing) {
  for (uint16_t style : {0, 1}) {
    SCOPED_TRACE(style);
    openMainWindow();
    openDialog(100, 100, 300, 250, 0, 1);
    const std::vector<uint8_t> screenBefore = screen();
    const uint16_t topBefore = stack().topIndex, zonesBefore = toolkit_.zones.zoneTop;
    // Clipping pulls the right and bottom to 300 and 250 while the left and top stay at 400 and
    // 300. The corner (300, 250) reaches the dialog's entry at (296, 246), so the index falls from
    // 2 to 1, and style 1 then pushes it back to 2.
    openWindow(400, 300, 500, 400, 3, style);
    EXPECT_TRUE(screen() == screenBefore);
    EXPECT_EQ(stack().topIndex, topBefore - 1 + style);
    EXPECT_EQ(toolkit_.zones.zoneTop, zonesBefore - 1 + style);
    // The dialog's entry has already been dropped, yet closing must still end with just the main
    // window.
    closeDialog();
    EXPECT_EQ(stack().topIndex, 1);
  }
}

TEST_F(WindowsTest, DialogWithoutMemoryForItsBackgroundStillOpensAndCloses) {
  openMainWindow();
  openWindow(100, 100, 540, 380, 4, 1);
  uint16_t segment = 0, largest = 0;
  // Asks for more than DOS can give; the call fails but reports the largest free block, which the
  // next call then takes, leaving nothing for the dialog's background.
  machine_.dos().allocateMemory(0xFFFF, segment, largest);
  ASSERT_EQ(machine_.dos().allocateMemory(largest, segment, largest), 0);

  openDialog(150, 150, 400, 300, 3, 1);
  EXPECT_EQ(stack().dialogOpen, 1);
  EXPECT_EQ(stack().stopLevel, 2);
  EXPECT_EQ(stack().topIndex, 3);
  closeDialog();
  EXPECT_EQ(stack().dialogOpen, 0);
  EXPECT_EQ(stack().topIndex, 2);
  EXPECT_EQ(pointerRange(), (Rect{100, 100, 536, 376}));
  EXPECT_EQ(colourAt(250, 200), 3) << "nothing was saved, so the dialog stays on screen";
}

TEST_F(WindowsTest, PoppingTheLastWindowGoesBackToTheBase) {
  // Both ways of popping must behave alike at the bottom of the stack. The second one passes a
  // corner beyond (536, 376), so it covers the window pushed below.
  const std::function<void()> pops[] = {
      [] { closeToStopLevel(); },
      [] { dropCoveredWindows(300, 300, 540, 380); },
  };
  for (const auto& pop : pops) {
    // pushWindow takes the entry's own corners, already 4 pixels inside, whereas openWindow takes
    // the outer ones.
    pushWindow(100, 100, 536, 376);
    EXPECT_EQ(pointerRange(), (Rect{100, 100, 536, 376}));
    pop();
    EXPECT_EQ(stack().topIndex, 0);
    EXPECT_EQ(stack().entries[1], WindowStack::kBase);
    EXPECT_EQ(stack().current, kScreen);
    EXPECT_EQ(pointerRange(), WindowStack::kBase);
    pop();  // nothing left to pop
    EXPECT_EQ(stack().topIndex, 0);
  }
}

TEST_F(WindowsTest, DropCoveredWindowsStopsAtTheStopLevel) {
  openMainWindow();
  openWindow(100, 100, 540, 380, 0, 1);
  // Set by hand to stand for an open dialog. The rectangle passed below covers all three windows,
  // but only the one above index 2 may go.
  stack().stopLevel = 2;
  pushWindow(200, 200, 500, 300);
  dropCoveredWindows(0, 0, 639, 479);
  EXPECT_EQ(stack().topIndex, 2);
  EXPECT_EQ(stack().stopLevel, 2);
}

TEST_F(WindowsTest, ResetForgetsWindowsAndZonesButKeepsEntriesAndCurrent) {
  openMainWindow();
  openWindow(100, 100, 540, 380, 0, 1);
  addZone(120, 120, 200, 150, 'a');
  stack().stopLevel = 1;
  // A fill of the whole screen makes the device layer reset the toolkit. Only the counters return
  // to 0; unlike a pop, the reset does not overwrite the entries or the key-search rectangle.
  device::fillBoxRaw(0, 0, 639, 479, 0);  // through the device layer's call-back
  EXPECT_EQ(stack().topIndex, 0);
  EXPECT_EQ(stack().stopLevel, 0);
  EXPECT_EQ(toolkit_.zones.zoneTop, 0);
  EXPECT_EQ(stack().entries[2], (Rect{100, 100, 536, 376}));
  EXPECT_EQ(stack().current, (Rect{100, 100, 540, 380}));
}

TEST_F(WindowsTest, WindowsOfSchemeAreFramedInItsColours) {
  struct Case {
    uint16_t scheme;
    uint8_t body, light, shade;
  } cases[] = {{0, 7, 15, 8}, {1, 1, 9, 1}, {6, 6, 15, 6}, {7, 7, 15, 8}, {9, 7, 15, 8}};
  struct Pixel {
    uint16_t x, y;
    char colour;  // '0', 'W' white, 'B' body, 'L' light, 'S' shade
  };
  // The window (200, 150)-(400, 300); the panel ends at y 270 with a button row, 296 without.
  // Later lines overwrite earlier ones at the corners.
  const Pixel frames[] = {{200, 200, '0'}, {201, 200, 'W'}, {300, 150, '0'}, {300, 151, 'W'}, {400, 200, '0'},
                          {399, 200, 'S'}, {399, 151, 'S'}, {300, 300, '0'}, {300, 299, 'S'}, {201, 299, 'S'},
                          {204, 200, '0'}, {300, 154, '0'}, {396, 200, 'L'}, {396, 154, 'L'}, {203, 200, 'S'},
                          {300, 153, 'S'}, {395, 153, 'S'}, {396, 153, 'B'}, {300, 200, 'B'}};
  // With a button row the inner frame ends 30 rows above the window's bottom, 300 - 30 = 270, and
  // the body colour continues below it for the buttons.
  const Pixel buttonRow[] = {{300, 270, 'L'}, {204, 270, 'L'}, {203, 270, 'S'}, {203, 271, 'B'},
                             {300, 285, 'B'}, {396, 280, 'B'}};
  const Pixel panel[] = {{300, 296, 'L'}, {204, 296, 'L'}, {203, 297, 'S'}, {203, 298, 'B'},
                         {300, 285, 'B'}, {396, 280, 'L'}};
  for (const Case& c : cases) {
    for (uint16_t style : {1, 0}) {
      // Clears the last window's pixels and, through the call-back, also the stack and zones, so
      // each window opens on an empty stack.
      device::fillBoxRaw(0, 0, 639, 479, 0);
      openWindow(200, 150, 400, 300, c.scheme, style);
      auto expected = [&](char k) -> uint8_t {
        switch (k) {
          case 'W': return 15;
          case 'B': return c.body;
          case 'L': return c.light;
          case 'S': return c.shade;
          default: return 0;
        }
      };
      auto check = [&](const Pixel& p) {
        EXPECT_EQ(colourAt(p.x, p.y), expected(p.colour))
            << "scheme " << c.scheme << " style " << style << " at (" << p.x << ", " << p.y << ")";
      };
      for (const Pixel& p : frames) check(p);
      if (style == 1)
        for (const Pixel& p : buttonRow) check(p);
      else
        for (const Pixel& p : panel) check(p);
    }
  }
}

TEST_F(WindowsTest, PushOntoAFullStackIsIgnored) {
  // Nested windows fill entries 1 to 19, and the last is (19, 19)-(581, 431) because 600 - 19 =
  // 581 and 450 - 19 = 431.
  for (uint16_t i = 1; i <= 19; ++i) pushWindow(i, i, uint16_t(600 - i), uint16_t(450 - i));
  ASSERT_EQ(stack().topIndex, 19);
  const Rect top{19, 19, 581, 431};
  EXPECT_EQ(stack().entries[19], top);

  pushWindow(300, 300, 310, 310);
  EXPECT_EQ(stack().topIndex, 19);
  EXPECT_EQ(stack().entries[19], top);
  // Still the rectangle of window 19, its entry plus 4 at the right and bottom; a push that is
  // ignored must not move the key search or the pointer range either.
  EXPECT_EQ(stack().current, (Rect{19, 19, 585, 435}));
  EXPECT_EQ(pointerRange(), top);

  // A window with a button row is drawn but opens no level of its own.
  const uint16_t zoneTop = toolkit_.zones.zoneTop;
  openWindow(250, 250, 350, 350, 0, 1);
  EXPECT_EQ(stack().topIndex, 19);
  // Without an entry there must be no separator, or a later pop would take away the wrong zone
  // level.
  EXPECT_EQ(toolkit_.zones.zoneTop, zoneTop);
  EXPECT_EQ(colourAt(300, 300), 7);
}

TEST_F(WindowsTest, CaptureRectConfinesThePointerWithoutPushing) {
  openMainWindow();
  setCaptureRect(200, 100, 400, 300);
  EXPECT_EQ(stack().current, (Rect{200, 100, 400, 300}));
  // The same 4-pixel margin as for a window: 400 - 4 = 396 and 300 - 4 = 296.
  EXPECT_EQ(pointerRange(), (Rect{200, 100, 396, 296}));
  EXPECT_EQ(stack().topIndex, 1);

  device::drawFrame(220, 120, 380, 280, 12);  // a colour-12 frame captures through the call-back
  EXPECT_EQ(stack().current, (Rect{220, 120, 380, 280}));
  EXPECT_EQ(pointerRange(), (Rect{220, 120, 376, 276}));
}

TEST_F(WindowsTest, ReleaseCaptureActsOnlyOnTheUntouchedStartingState) {
  // It acts only if all four arguments and all four current coordinates are 0; one non-zero value
  // on either side is enough to stop it.
  struct Case {
    Rect current, args;
    bool acts;
  } cases[] = {
      {{0, 0, 0, 0}, {0, 0, 0, 0}, true},
      {{0, 0, 0, 0}, {0, 0, 0, 1}, false},
      {{0, 0, 0, 0}, {5, 0, 0, 0}, false},
      {{0, 0, 0, 1}, {0, 0, 0, 0}, false},
      {{10, 10, 50, 50}, {0, 0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    stack() = WindowStack{};
    pushWindow(100, 100, 536, 376);
    setCaptureRect(200, 100, 400, 300);
    // Written directly, so the pointer range stays that of the capture. The range then tells
    // whether releaseCapture acted: back to the top window's (536, 376), or still (396, 296).
    stack().current = c.current;
    releaseCapture(c.args.left, c.args.top, c.args.right, c.args.bottom);
    EXPECT_EQ(stack().current, c.acts ? kScreen : c.current);
    EXPECT_EQ(pointerRange(), c.acts ? (Rect{100, 100, 536, 376}) : (Rect{200, 100, 396, 296}));
  }
}

TEST_F(WindowsTest, HooksActOnTheToolkitTheyWereInstalledWith) {
  openMainWindow();
  openWindow(100, 100, 540, 380, 0, 1);
  addZone(120, 340, 190, 360, 'k');
  {
    // The call-backs must keep reaching the fixture's toolkit, not whichever is current, so the
    // checks read that one's window and zone while this one's rectangle stays all zero.
    Toolkit other;  // another toolkit current during the call-backs
    ToolkitScope scope(other);
    const device::Rect top = device::topWindowRect();
    EXPECT_EQ(top.left, 100);
    EXPECT_EQ(top.right, 536);
    EXPECT_EQ(top.bottom, 376);
    EXPECT_EQ(device::zoneKeyAt(150, 350), 'k');
    EXPECT_FALSE(device::dialogOpen());
    device::setCurrentRect(1, 2, 3, 4);
    device::recordStopLevel();
    EXPECT_EQ(other.windows.current, (Rect{0, 0, 0, 0}));
  }
  EXPECT_EQ(stack().current, (Rect{1, 2, 3, 4}));
  EXPECT_EQ(stack().stopLevel, 2);
  stack().dialogOpen = 1;
  EXPECT_TRUE(device::dialogOpen());
  // The corner (600, 400) passes the top window's (536, 376) but not the main window's (636, 476).
  // Stop level 2 holds the top window at first; once it is 0, the same fill drops that window and
  // no more.
  device::fillBox(150, 150, 600, 400, 3);  // covers the top window's lower right corner
  EXPECT_EQ(stack().topIndex, 2) << "stopped at the stop level";
  stack().stopLevel = 0;
  device::fillBox(150, 150, 600, 400, 3);
  EXPECT_EQ(stack().topIndex, 1);
}

TEST_F(WindowsTest, BaseWindowPushesTheWholeScreenAndShowsTheArrow) {
  // Puts up another pointer first, so the arrow seen below has to come from openBaseWindow.
  device::setBusyPointer();
  openBaseWindow();
  EXPECT_EQ(stack().topIndex, 1);
  EXPECT_EQ(stack().entries[1], WindowStack::kBase);
  EXPECT_EQ(stack().current, kScreen);
  const platform::PointerImage pointer = machine_.mouse().pointerImage();
  EXPECT_TRUE(pointer.visible);
  EXPECT_EQ(pointer.hotX, 0);
  EXPECT_EQ(pointer.hotY, 0);
}

}  // namespace
}  // namespace tarvo::toolkit
