/*
 * Builds menu files byte by byte, runs the loaders and savers on them, and compares the resulting
 * tables and files with values worked out apart from the code under test. Loading for display and
 * loading for editing follow different rules about limits and empty records, so both are run on
 * the same bytes where that matters. The count and the submenu ties that loading for editing
 * yields are what a later save uses to decide which submenu files move or go. The last tests break
 * a save off, ask for an exit during it or deny it disk space, and check which files remain.
 */
#include "shell/menufiles.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <vector>

#include "platform/dos.h"
#include "platform/dosfiles.h"
#include "shell/menucommit.h"
#include "shelltest.h"

namespace tarvo::shell {
namespace {

using test::ShellTest;
namespace fs = std::filesystem;

// One 200-byte record; each text is cut to its field, shorter ones padded with NUL.
std::string record(const std::string& button, const std::string& hotkey, const std::string& extra, uint16_t kind,
                   const std::string& batch) {
  // The layout is button text at 0, hotkey at 10, extra text at 12, kind at 42 and batch text at
  // 44, which with its 156 bytes ends at 200.
  std::string r(kRecordSize, '\0');
  // Each replace takes out as many bytes as it puts in, so later offsets do not shift: "Word"
  // overwrites bytes 0 to 3 and leaves 4 to 9 as NUL.
  r.replace(0, std::min<size_t>(button.size(), 10), button.substr(0, 10));
  r.replace(10, std::min<size_t>(hotkey.size(), 2), hotkey.substr(0, 2));
  r.replace(12, std::min<size_t>(extra.size(), 30), extra.substr(0, 30));
  // The kind is stored low byte first, so kind 1 is the bytes 1, 0.
  r[42] = char(kind & 0xFF);
  r[43] = char(kind >> 8);
  r.replace(44, std::min<size_t>(batch.size(), 156), batch.substr(0, 156));
  return r;
}

// The position in the button text makes the records differ, so a lost or swapped record shows up
// when whole files are compared.
std::string records(int n, uint16_t kind = 0) {
  std::string file;
  for (int p = 0; p < n; ++p) file += record("Eintrag" + std::to_string(p), "E", "Zusatz", kind, "prog\r\n");
  return file;
}

// Reads up to the first NUL, so the field must hold a terminator within its array.
std::string text(const char* field) { return std::string(field); }

// Clears the old content before copying, so nothing of a longer earlier text stays behind. A value
// of N bytes or more fills the array and leaves no terminator.
template <size_t N>
void setText(std::array<char, N>& field, const std::string& value) {
  field.fill(0);
  std::memcpy(field.data(), value.data(), std::min(value.size(), N));
}

TEST_F(ShellTest, AMenuRecordIsReadFieldByField) {
  // These texts fill their fields exactly, the batch text with 154 + 2 = 156 bytes, so in the file
  // each runs straight into the next field.
  const std::string button10 = "ABCDEFGHIJ";
  const std::string extra30(30, 'x');
  const std::string batch156 = std::string(154, 'b') + "\r\n";
  writeHost("HMENUE.INI", record("Word", "W", "Textverarbeitung", 0, "cd \\word\r\nword") +
                              record(button10, "AB", extra30, 1, batch156));
  // Two records are below both limits, so the two loaders must agree here. The lower-case name in
  // the display call must find the same file.
  for (bool editing : {false, true}) {
    SCOPED_TRACE(editing ? "for editing" : "for display");
    uint16_t loaded = 0;
    MenuTable t = editing ? loadMenuForEditing("HMENUE.INI", 8, loaded) : loadMenu("hmenue.ini", 7);
    ASSERT_EQ(t.count, 2);
    EXPECT_EQ(text(t.entries[0].buttonText.data()), "Word");
    EXPECT_EQ(text(t.entries[0].hotkey.data()), "W");
    EXPECT_EQ(text(t.entries[0].extraText.data()), "Textverarbeitung");
    EXPECT_EQ(t.entries[0].kind, 0);
    EXPECT_EQ(text(t.entries[0].batchText.data()), "cd \\word\r\nword");
    // Full fields have no terminator in the file and are still cut at their width.
    EXPECT_EQ(text(t.entries[1].buttonText.data()), button10);
    EXPECT_EQ(text(t.entries[1].hotkey.data()), "AB");
    EXPECT_EQ(text(t.entries[1].extraText.data()), extra30);
    EXPECT_EQ(t.entries[1].kind, 1);
    EXPECT_TRUE(t.entries[1].isSubmenu());
    EXPECT_EQ(text(t.entries[1].batchText.data()), batch156);
  }
}

TEST_F(ShellTest, TheDisplayTableEndsAtTheLimitAShortRecordOrAnEmptyButtonText) {
  // Only the button text is empty here; the other fields are filled, so the table can end at this
  // record for no other reason.
  const std::string emptyButton = record("", "X", "leer", 0, "x");
  struct Case {
    const char* what;
    std::string file;
    uint16_t limit, count;
  } cases[] = {
      {"eight records in the main menu", records(8), 7, 7},
      {"seven records in a submenu", records(7), 6, 6},
      {"fewer records than the limit", records(3), 7, 3},
      {"an empty button text", records(1) + emptyButton + records(2), 7, 1},
      {"an empty first button text", emptyButton + records(3), 7, 0},
      {"a last record of just its button text", records(2) + records(1).substr(0, 10), 7, 3},
      {"a last record one byte short of its button text", records(2) + records(1).substr(0, 9), 7, 2},
      {"an empty file", "", 7, 0},
  };
  // Two whole records take 400 bytes. With 410 bytes the third button text is complete and counts,
  // with 409 it does not. An empty button text also hides the valid records after it, hence 1 and
  // not 3 in that case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeHost("UNTER1.INI", c.file);
    EXPECT_EQ(loadMenu("UNTER1.INI", c.limit).count, c.count);
  }
}

TEST_F(ShellTest, FieldsBeyondTheEndOfAShortRecordAreEmpty) {
  // The cuts fall inside different fields: 20 bytes leave 20 - 12 = 8 of the extra text, 43 leave
  // one byte of the kind, and 50 leave 50 - 44 = 6 of the batch text.
  const std::string full = record("Kurz", "K", std::string(30, 'z'), 1, "abcdefgh");
  struct Case {
    size_t length;
    std::string extra, batch;
    uint16_t kind;
  } cases[] = {
      {20, "zzzzzzzz", "", 0},           // the extra text cut, no kind
      {43, std::string(30, 'z'), "", 1},  // half of the kind: its low byte
      {50, std::string(30, 'z'), "abcdef", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    writeHost("HMENUE.INI", records(1) + full.substr(0, c.length));
    MenuTable t = loadMenu("HMENUE.INI", 7);
    ASSERT_EQ(t.count, 2);
    const MenuEntry& e = t.entries[1];
    EXPECT_EQ(text(e.buttonText.data()), "Kurz");
    EXPECT_EQ(text(e.hotkey.data()), "K");
    EXPECT_EQ(text(e.extraText.data()), c.extra);
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(text(e.batchText.data()), c.batch);
  }
}

TEST_F(ShellTest, AMissingMenuFileIsCreatedEmptyAndAReadOnlyOneStaysPlain) {
  EXPECT_EQ(loadMenu("UNTER4.INI", 6).count, 0);
  // The result of readHost is false for a file that does not exist, so an equal "" means the load
  // created one without bytes.
  EXPECT_EQ(readHost("UNTER4.INI"), "");

  writeHost("HMENUE.INI", records(2));
  // 1 is the DOS read-only attribute. The call reports success, both records still load, and the
  // file is not read-only afterwards.
  ASSERT_EQ(machine().dos().setAttributes("HMENUE.INI", 1), 0);
  EXPECT_EQ(loadMenu("HMENUE.INI", 7).count, 2);
  EXPECT_FALSE(readOnly("HMENUE.INI"));
}

TEST_F(ShellTest, EditingKeepsOneRecordLessThanItReadsAndAtLeastOne) {
  struct Case {
    const char* what;
    std::string file;
    uint16_t limit, count;
  } cases[] = {
      {"eight records, main menu", records(8), 8, 7},
      {"nine records, main menu", records(9), 8, 7},
      {"seven records, submenu", records(7), 7, 6},
      {"three records", records(3), 8, 3},
      {"an empty file", "", 8, 1},
      {"a missing file", "", 7, 1},
  };
  // The count is the number of complete records read, held between 1 and limit - 1: eight at limit
  // 8 give 7, three stay 3, and none becomes 1 so that the editor has an entry to work on.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string name = "UNTER2.INI";
    // UNTER2.INI is left over from the cases before, so the missing file needs a name that none of
    // them wrote.
    if (std::string(c.what) == "a missing file") {
      name = "UNTER6.INI";
    } else {
      writeHost(name, c.file);
    }
    // No case expects 99, so a load that failed to set the count would be noticed.
    uint16_t loaded = 99;
    MenuTable t = loadMenuForEditing(name.c_str(), c.limit, loaded);
    EXPECT_EQ(t.count, c.count);
    EXPECT_EQ(loaded, c.count);
    // The dropped record and everything after it is empty.
    for (size_t p = t.count; p < t.entries.size(); ++p) EXPECT_EQ(t.entries[p].buttonText[0], 0) << p;
  }
}

// The editor never shows half a record: the bytes of a first record cut
// short are dropped with it.
TEST_F(ShellTest, EditingAFirstRecordCutShortGivesOneEmptyEntry) {
  // Five and nine bytes are both short of the ten that a button text needs, even though the second
  // comes from an otherwise full record.
  for (const std::string& file : {std::string("ABCDE"), record("Word", "W", "x", 1, "w").substr(0, 9)}) {
    writeHost("HMENUE.INI", file);
    uint16_t loaded = 0;
    const MenuTable t = loadMenuForEditing("HMENUE.INI", 8, loaded);
    EXPECT_EQ(t.count, 1);
    const MenuEntry& e = t.entries[0];
    // Whole arrays are compared with those of a new entry, so stray bytes behind a terminator
    // would be found too.
    const MenuEntry empty;
    EXPECT_EQ(e.buttonText, empty.buttonText);
    EXPECT_EQ(e.hotkey, empty.hotkey);
    EXPECT_EQ(e.extraText, empty.extraText);
    EXPECT_EQ(e.batchText, empty.batchText);
    EXPECT_EQ(e.kind, 0);
    EXPECT_EQ(e.submenuFile, 9);
  }
}

TEST_F(ShellTest, EditingTiesEverySubmenuEntryToItsOwnFileAndAnyOtherKindToNone) {
  writeHost("HMENUE.INI", record("Prog", "P", "x", 0, "p") + record("Sub", "S", "x", 1, "") +
                              record("Zwei", "Z", "x", 2, "z") + record("Sub2", "S", "x", 1, ""));
  uint16_t loaded = 0;
  MenuTable t = loadMenuForEditing("HMENUE.INI", 8, loaded);
  ASSERT_EQ(t.count, 4);
  // A submenu entry gets its own position as its file number, whatever number of submenus stand
  // before it: the one at 3 gets 3. 9 marks an entry without a file.
  const uint16_t expected[] = {9, 1, 9, 3};
  for (uint16_t p = 0; p < 4; ++p) EXPECT_EQ(t.entries[p].submenuFile, expected[p]) << p;
  // A kind this shell never writes acts as a program entry.
  EXPECT_EQ(t.entries[2].kind, 2);
  EXPECT_FALSE(t.entries[2].isSubmenu());
}

// Worked out from the bytes: the leading records (at most `limit`) whose
// button text lies wholly in the file, and of those the leading ones whose
// button text is not empty.
uint16_t completeRecords(const std::string& bytes, uint16_t limit) {
  // With a limit of 8, 1 byte gives 0 records, 199 give 1 and 1603 give 8, the last one needing
  // only 7 * 200 + 10 = 1410.
  uint16_t count = 0;
  while (count < limit && size_t(count) * kRecordSize + 10 <= bytes.size()) ++count;
  return count;
}
uint16_t displayedRecords(const std::string& bytes, uint16_t limit) {
  // The check against completeRecords comes first and keeps the index inside the string.
  uint16_t count = 0;
  while (count < completeRecords(bytes, limit) && bytes[size_t(count) * kRecordSize] != '\0') ++count;
  return count;
}

TEST_F(ShellTest, AMenuFileOfAnyContentIsReadByTheSameRules) {
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(1234);
  // The sizes are less than a button text, one byte short of a record, eight records and three
  // bytes, and 3 MiB, more than a 16-bit length can hold.
  for (size_t size : {size_t(1), size_t(199), size_t(1603), size_t(3) << 20}) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    // A little over a quarter of the bytes become NUL, so empty button texts and early terminators
    // turn up often.
    for (char& c : bytes) c = char(random() % 4 == 0 ? 0 : random() % 256);
    bytes[0] = 'M';
    writeHost("HMENUE.INI", bytes);
    MenuTable shown = loadMenu("HMENUE.INI", 7);
    EXPECT_EQ(shown.count, displayedRecords(bytes, 7));
    uint16_t loaded = 0;
    MenuTable edited = loadMenuForEditing("HMENUE.INI", 8, loaded);
    // Unlike the display table, the editing table does not stop at an empty button text, so only
    // complete records count here.
    EXPECT_EQ(edited.count, std::clamp<uint16_t>(completeRecords(bytes, 8), 1, 7));
    for (const MenuTable* t : {&shown, &edited})
      for (const MenuEntry& e : t->entries) {
        // A text no longer than its width in the file leaves room for the terminator in the array.
        // strnlen keeps the check itself inside the array if there is none.
        EXPECT_LE(strnlen(e.buttonText.data(), e.buttonText.size()), 10u);
        EXPECT_LE(strnlen(e.extraText.data(), e.extraText.size()), 30u);
        EXPECT_LE(strnlen(e.batchText.data(), e.batchText.size()), 156u);
      }
  }
}

// --- saving ---

MenuEntry entry(const std::string& button, uint16_t kind, uint16_t submenuFile) {
  // The button text is repeated in the other texts, so an entry saved at the wrong place or with
  // another's field is told apart. A submenu gets no batch text.
  MenuEntry e;
  setText(e.buttonText, button);
  setText(e.hotkey, button.substr(0, 1));
  setText(e.extraText, "Text " + button);
  e.kind = kind;
  setText(e.batchText, kind == 1 ? "" : button + "\r\n");
  // This number exists in memory only and is not part of the record. It tells a main menu save
  // which submenu file the entry owned when it was loaded.
  e.submenuFile = submenuFile;
  return e;
}

// The kind is passed separately because a save may write another one than the entry holds. The
// texts must be terminated, as they are read as C strings.
std::string fileOf(const MenuEntry& e, uint16_t kind) {
  return record(e.buttonText.data(), e.hotkey.data(), e.extraText.data(), kind, e.batchText.data());
}

TEST_F(ShellTest, SavingWritesEveryFieldAtItsFullWidthAndCutsLongerTexts) {
  MenuTable t;
  t.entries[0] = entry("Word", 0, 9);
  MenuEntry& full = t.entries[1];
  full = entry("Sub", 1, 1);
  full.buttonText.fill('B');  // eleven bytes, no terminator: the file keeps ten
  full.extraText.fill('E');
  full.batchText.fill('C');
  full.hotkey = {'h', 'k', 'x'};
  t.count = 2;
  ASSERT_EQ(saveMenu(t, "HMENUE.INI", true, 2), 0);

  // The second record is spelled out because fileOf would read past its unterminated fields.
  std::string expected = fileOf(t.entries[0], 0) + record(std::string(10, 'B'), "hk", std::string(30, 'E'), 1,
                                                          std::string(156, 'C'));
  EXPECT_EQ(readHost("HMENUE.INI"), expected);
  // The submenu's UNTER1.INI does not exist; the save still succeeds, creates no such file and
  // leaves no temporary one.
  EXPECT_EQ(hostFiles(), (std::set<std::string>{"HMENUE.INI"}));

  uint16_t loaded = 0;
  MenuTable back = loadMenuForEditing("HMENUE.INI", 8, loaded);
  EXPECT_EQ(back.count, 2);
  EXPECT_EQ(text(back.entries[1].buttonText.data()), std::string(10, 'B'));
}

TEST_F(ShellTest, AMainMenuOfEightRecordsIsSavedBackWithSeven) {
  writeHost("HMENUE.INI", records(8));
  uint16_t loaded = 0;
  MenuTable t = loadMenuForEditing("HMENUE.INI", 8, loaded);
  // The count passed on is 7, as loading for editing dropped the eighth record, and saving makes
  // that loss permanent.
  ASSERT_EQ(saveMenu(t, "HMENUE.INI", true, loaded), 0);
  EXPECT_EQ(readHost("HMENUE.INI"), records(7));
}

TEST_F(ShellTest, ASavedSubmenuHoldsProgramEntriesOnlyAndMovesNoSubmenuFile) {
  writeHost("UNTER0.INI", "sub0");
  writeHost("UNTER1.INI", "sub1");
  MenuTable t;
  t.entries[0] = entry("Eins", 1, 1);  // as if entry 0 had been deleted in the editor
  t.entries[1] = entry("Zwei", 2, 9);
  t.count = 2;
  // With false for the main menu flag, kinds 1 and 2 are both written as 0, and the tie of entry 0
  // to file 1 is ignored; a main menu save would move UNTER1.INI to UNTER0.INI.
  ASSERT_EQ(saveMenu(t, "UNTER3.INI", false, 3), 0);
  EXPECT_EQ(readHost("UNTER3.INI"), fileOf(t.entries[0], 0) + fileOf(t.entries[1], 0));
  EXPECT_EQ(readHost("UNTER0.INI"), "sub0");
  EXPECT_EQ(readHost("UNTER1.INI"), "sub1");
}

TEST_F(ShellTest, SavingTheMainMenuMovesAndDeletesSubmenuFilesWithTheirEntries) {
  constexpr uint16_t P = 0, S = 1;
  struct Case {
    const char* what;
    std::vector<uint16_t> loadedKinds;
    std::vector<std::pair<uint16_t, uint16_t>> saved;  // kind and submenuFile per entry
    std::map<uint16_t, std::string> submenus;          // position -> content afterwards
  } cases[] = {
      {"main entry 0 deleted before two submenus", {P, S, S}, {{S, 1}, {S, 2}}, {{0, "sub1"}, {1, "sub2"}}},
      {"a submenu turned into a program", {S, S}, {{S, 0}, {P, 1}}, {{0, "sub0"}}},
      {"a kind of 2 counts as a program", {S, S}, {{S, 0}, {2, 1}}, {{0, "sub0"}}},
      {"the last submenu deleted and a new one appended", {P, S}, {{P, 9}, {S, 9}}, {{1, "sub1"}}},
      {"nothing changed", {S, P, S}, {{S, 0}, {P, 9}, {S, 2}}, {{0, "sub0"}, {2, "sub2"}}},
      {"one entry", {S}, {{S, 0}}, {{0, "sub0"}}},
  };
  // In the first case entry 0 owns file 1 and entry 1 owns file 2: sub1 moves to UNTER0.INI over
  // the stale sub0, sub2 to UNTER1.INI, and UNTER2.INI disappears. A submenu tied to 9 moves
  // nothing, so the file already at its position stays.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : hostFiles()) fs::remove(path(name));
    // Every loaded position has a file of its own, programs too (a stale
    // one); a position beyond the loaded ones is left alone.
    for (uint16_t p = 0; p < c.loadedKinds.size(); ++p) writeHost(submenuFileName(p), "sub" + std::to_string(p));
    writeHost("UNTER5.INI", "sub5");
    MenuTable t;
    for (uint16_t p = 0; p < c.saved.size(); ++p)
      t.entries[p] = entry("E" + std::to_string(p), c.saved[p].first, c.saved[p].second);
    t.count = uint16_t(c.saved.size());
    ASSERT_EQ(saveMenu(t, "HMENUE.INI", true, uint16_t(c.loadedKinds.size())), 0);

    std::set<std::string> expectedFiles{"HMENUE.INI", "UNTER5.INI"};
    for (const auto& [p, content] : c.submenus) {
      expectedFiles.insert(submenuFileName(p));
      EXPECT_EQ(readHost(submenuFileName(p)), content) << p;
    }
    EXPECT_EQ(hostFiles(), expectedFiles);
    std::string menu;
    // In a main menu the kind is written unchanged, so a 2 stays 2 although its submenu file is
    // deleted as for a program.
    for (uint16_t p = 0; p < t.count; ++p) menu += fileOf(t.entries[p], t.entries[p].kind);
    EXPECT_EQ(readHost("HMENUE.INI"), menu);
  }
}

// A save cut off after any of its changes (the program killed, the power
// gone): the next start finds the old menus or the new ones, whole, and no
// file of the save's own beside them.
TEST_F(ShellTest, ASaveCutAfterAnyChangeLeavesTheNextStartTheOldSetOrTheNew) {
  using Files = std::map<std::string, std::string>;
  const MenuEntry p0 = entry("Prog", 0, 9), s1 = entry("Eins", 1, 1), s2 = entry("Zwei", 1, 2);
  const Files before = {{"HMENUE.INI", fileOf(p0, 0) + fileOf(s1, 1) + fileOf(s2, 1)},
                        {"UNTER1.INI", "sub1"},
                        {"UNTER2.INI", "sub2"}};
  struct Case {
    const char* what;
    std::function<uint16_t()> save;
    Files after;
  } cases[] = {
      // The editor: entry 0 deleted, so both submenu files move down one.
      {"the setup editor's save",
       [&] {
         MenuTable t;
         t.entries[0] = s1;
         t.entries[1] = s2;
         t.count = 2;
         return saveMenu(t, "HMENUE.INI", true, 3);
       },
       {{"HMENUE.INI", fileOf(s1, 1) + fileOf(s2, 1)}, {"UNTER0.INI", "sub1"}, {"UNTER1.INI", "sub2"}}},
      // An import: new submenus at 0 and 2, none at 1 any more.
      {"an import's save",
       [&] {
         // The entries carry 9 because their submenus come from the tables below, indexed by main
         // menu position, and not from files on disk. Position 1 is a program, so its old
         // UNTER1.INI must go.
         MenuTable main;
         main.entries[0] = entry("Null", 1, 9);
         main.entries[1] = p0;
         main.entries[2] = entry("Zwei", 1, 9);
         main.count = 3;
         std::array<MenuTable, 7> submenus{};
         submenus[0].entries[0] = entry("A", 0, 9);
         submenus[0].count = 1;
         submenus[2].entries[0] = entry("B", 0, 9);
         submenus[2].count = 1;
         return saveMenuSet(main, submenus, 3);
       },
       {{"HMENUE.INI", fileOf(entry("Null", 1, 9), 1) + fileOf(p0, 0) + fileOf(entry("Zwei", 1, 9), 1)},
        {"UNTER0.INI", fileOf(entry("A", 0, 9), 0)},
        {"UNTER2.INI", fileOf(entry("B", 0, 9), 0)}}},
  };
  platform::DosFiles& files = machine().dos().files();
  for (const Case& c : cases) {
    int old = 0, saved = 0;
    // The number of changes in a save need not be known: n grows until a save ends before its nth
    // change. A save of five changes would be cut in rounds 1 to 5 and run through in round 6.
    for (uint32_t n = 1;; ++n) {
      SCOPED_TRACE(testing::Message() << c.what << ", cut at change " << n);
      for (const std::string& name : hostFiles()) fs::remove(path(name));
      for (const auto& [name, bytes] : before) writeHost(name, bytes);
      // A fault at change 0 serves as none and disarms the one from the round before.
      files.injectFault({0, platform::DiskFaultKind::Stop});
      // The fault is set relative to the count read here, so the nth change of this save is hit
      // whatever was counted earlier.
      const uint32_t start = files.changes();
      files.injectFault({start + n, platform::DiskFaultKind::Stop});
      c.save();
      // Must be read before the leftovers are cleared, since that may change files and raise the
      // count.
      const bool cut = files.changes() >= start + n;
      files.injectFault({0, platform::DiskFaultKind::Stop});
      clearMenuLeftovers();  // what the next start does first
      Files now;
      for (const std::string& name : hostFiles()) now[name] = *readHost(name);
      EXPECT_TRUE(now == before || now == c.after) << "a mixed set after the cut";
      (now == before ? old : saved) += 1;
      // A save that was not cut has to give the new set; the old one, accepted after a cut, is not
      // enough here.
      if (!cut) {
        EXPECT_EQ(now, c.after);
        break;
      }
    }
    // The final round without a cut adds one to saved, so more than 1 proves that some cut save
    // was still completed by the clean-up. At least one other cut must have led back to the old
    // set.
    EXPECT_GT(old, 0) << c.what;
    EXPECT_GT(saved, 1) << c.what << ": no cut fell after the save's record";
  }
}

// Closing the window asks the run to end; a save under way finishes first.
TEST_F(ShellTest, AnExitAskedForDuringASaveWaitsForItsEnd) {
  writeHost("UNTER1.INI", "sub1");
  MenuTable t;
  t.entries[0] = entry("Eins", 1, 1);
  t.count = 1;
  // The exit is already pending when the save begins, so the file calls inside it must not act on
  // it.
  machine().requestExit(1);
  EXPECT_EQ(saveMenu(t, "HMENUE.INI", true, 2), 0);
  EXPECT_EQ(readHost("HMENUE.INI"), fileOf(t.entries[0], 1));
  EXPECT_EQ(readHost("UNTER0.INI"), "sub1");
  EXPECT_FALSE(readHost("UNTER1.INI"));
  uint16_t attributes = 0;
  // The request is held back, not lost: the next DOS call after the save ends the run with the
  // requested code 1.
  EXPECT_EQ(exitCodeOf([&] { machine().dos().getAttributes("HMENUE.INI", attributes); }), 1);
}

TEST_F(ShellTest, ASaveThatCannotWriteItsNewTableChangesNoFile) {
  const std::string oldMenu = record("Prog", "P", "x", 0, "p") + record("Sub1", "S", "x", 1, "") +
                              record("Sub2", "S", "x", 1, "");
  struct Case {
    const char* what;
    std::function<void()> arrange, undo;
    uint16_t result;
  } cases[] = {
      {"the temporary name taken by a directory", [this] { fs::create_directory(path("HMENUE.$$$")); },
       [this] { fs::remove(path("HMENUE.$$$")); }, platform::DosFiles::kAccessDenied},
      {"a disk that fills up after 250 bytes", [] { test::FileSizeLimit::set(250); },
       [] { test::FileSizeLimit::lift(); }, 1},
  };
  // The new table of two records needs 400 bytes, so the limit of 250 stops it within the second
  // record.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeHost("HMENUE.INI", oldMenu);
    writeHost("UNTER0.INI", "sub0");
    writeHost("UNTER1.INI", "sub1");
    writeHost("UNTER2.INI", "sub2");
    const std::set<std::string> before = hostFiles();
    uint16_t loaded = 0;
    MenuTable t = loadMenuForEditing("HMENUE.INI", 8, loaded);
    ASSERT_EQ(t.count, 3);
    // The copied entries keep their ties to files 1 and 2, so a successful save would move both
    // down. Unchanged submenu files therefore show that nothing was moved before the table was
    // written.
    t.entries[0] = t.entries[1];  // main entry 0 deleted
    t.entries[1] = t.entries[2];
    t.count = 2;

    c.arrange();
    const uint16_t result = saveMenu(t, "HMENUE.INI", true, loaded);
    // Undone before the checks, so that the directory is gone when the file names are compared and
    // the next case can write its 600-byte menu.
    c.undo();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(readHost("HMENUE.INI"), oldMenu);
    EXPECT_EQ(readHost("UNTER0.INI"), "sub0");
    EXPECT_EQ(readHost("UNTER1.INI"), "sub1");
    EXPECT_EQ(readHost("UNTER2.INI"), "sub2");
    EXPECT_EQ(hostFiles(), before);
  }
}

}  // namespace
}  // namespace tarvo::shell
