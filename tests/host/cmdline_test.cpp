/*
 * Checks how an argument list becomes an Options value, and how that value becomes a machine
 * configuration. Parsing is given a table of front ends, which decides the names it accepts, the
 * default and the wording of its refusals, so the tests pass small tables of their own. The
 * configuration is built in a second step from the machine file and the settings that parsing only
 * stored, which is why a bad setting is reported there and not by the parser. Both steps return
 * false and fill an error text when they refuse.
 */
#include "host/cmdline.h"

#include <gtest/gtest.h>

#include "host/headless.h"
#include "testfiles.h"

namespace tarvo::host {
namespace {

using Args = std::vector<std::string>;

// A table as tarvo's: a window on the real clock first, then headless.
const FrontEnd kWindowLike{"window", FrontEnd::Clock::Real, false, FrontEnd::Broadcasts::Channel, nullptr};
// The order counts: the first entry is the front end used when none is named.
const FrontEnd* const kFrontEnds[] = {&kWindowLike, &kHeadlessFrontEnd};

TEST(CommandLine, AcceptsEveryOptionInBothForms) {
  // The same object goes through all the parses below, so each of them also shows that nothing
  // stays from the one before.
  Options o;
  std::string error;
  ASSERT_TRUE(parseCommandLine({"--headless", "--script", "in.txt", "--dir=work", "--machine",
                                "pc.txt", "--set", "cpu=386", "--set=vesa.oem=A=B",
                                "--screenshot=end.png", "--scale", "3", "--fullscreen",
                                "--mouse", "capture"},
                               o, error, kFrontEnds))
      << error;
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.script, "in.txt");
  EXPECT_EQ(o.dir, "work");
  EXPECT_EQ(o.machine, "pc.txt");
  ASSERT_EQ(o.settings.size(), 2u);
  EXPECT_EQ(o.settings[0], std::make_pair(std::string("cpu"), std::string("386")));
  // Only the first equals sign after the option name separates key and value: "vesa.oem=A=B" gives
  // the key "vesa.oem" and the value "A=B".
  EXPECT_EQ(o.settings[1], std::make_pair(std::string("vesa.oem"), std::string("A=B")));
  EXPECT_EQ(o.screenshot, "end.png");
  EXPECT_EQ(o.scale, 3);
  EXPECT_TRUE(o.fullscreen);
  EXPECT_TRUE(o.mouseCapture);
  EXPECT_FALSE(o.help);

  ASSERT_TRUE(parseCommandLine({}, o, error, kFrontEnds));
  EXPECT_FALSE(o.headless);
  // 0 stands for no scale given; it cannot be mixed up with a given one, which has to be from 1 to
  // 8.
  EXPECT_EQ(o.scale, 0);
  EXPECT_FALSE(o.mouseCapture);
  EXPECT_TRUE(o.settings.empty());
  ASSERT_TRUE(parseCommandLine({"--mouse=seamless"}, o, error, kFrontEnds));
  EXPECT_FALSE(o.mouseCapture);

  // --help and --version need nothing else, not even --script for --headless.
  ASSERT_TRUE(parseCommandLine({"--headless", "--help"}, o, error, kFrontEnds));
  EXPECT_TRUE(o.help);
  ASSERT_TRUE(parseCommandLine({"--version"}, o, error, kFrontEnds));
  EXPECT_TRUE(o.version);
  // A value may start with "--" when it is joined with "=".
  ASSERT_TRUE(parseCommandLine({"--script=--odd"}, o, error, kFrontEnds));
  EXPECT_EQ(o.script, "--odd");
}

TEST(CommandLine, RefusesBadArgumentsWithOneMessage) {
  struct Case {
    Args args;
    const char* message;
  };
  // A word that starts with "--" is not taken as the value of the option before it, so "--script
  // --headless" lacks a value, although "--script=--odd" has one. An option given twice is refused
  // even with different values, instead of the last one winning.
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--bogus=1"}, "unknown option '--bogus'"},
      {{"-h"}, "unknown option '-h'"},
      {{"stray"}, "unexpected argument 'stray'"},
      {{"--script"}, "--script needs a value"},
      {{"--script", "--headless"}, "--script needs a value"},
      {{"--dir="}, "--dir needs a value"},
      {{"--headless"}, "--headless needs --script FILE"},
      {{"--headless=yes", "--script", "s"}, "--headless takes no value"},
      {{"--set", "cpu"}, "--set needs KEY=VALUE"},
      {{"--set", "=386"}, "--set needs KEY=VALUE"},
      {{"--scale", "0"}, "--scale needs a whole number from 1 to 8"},
      {{"--scale", "9"}, "--scale needs a whole number from 1 to 8"},
      {{"--scale", "2x"}, "--scale needs a whole number"},
      {{"--scale", "1", "--scale", "2"}, "--scale given twice"},
      {{"--script", "a", "--script=b"}, "--script given twice"},
      {{"--mouse", "relative"}, "--mouse needs seamless or capture, not 'relative'"},
      {{"--mouse"}, "--mouse needs a value"},
  };
  for (const auto& c : cases) {
    Options o;
    std::string error;
    EXPECT_FALSE(parseCommandLine(c.args, o, error, kFrontEnds)) << c.args[0];
    // Only the telling part is looked for, as the full message may say more, but it must stay on
    // one line.
    EXPECT_NE(error.find(c.message), std::string::npos) << "'" << error << "' for " << c.args[0];
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST(CommandLine, SendTakesItsTextBeforeOrAfterTo) {
  struct Case {
    Args args;
    const char* text;  // empty: refused with `message`
    const char* to;
    const char* message;
  };
  const Case cases[] = {
      {{"--send", "Hallo"}, "Hallo", "", ""},
      {{"--send", "Hallo", "--to", "room"}, "Hallo", "room", ""},
      {{"--send", "--to", "user:ben", "Bitte alle abmelden"}, "Bitte alle abmelden", "user:ben", ""},
      {{"--to=station:pc07", "--send=Hallo"}, "Hallo", "station:pc07", ""},
      {{"--send", "--to", "room"}, "", "", "--send needs a value"},
      {{"--to", "room"}, "", "", "--to goes with --send"},
      {{"--send", "a", "--to", "room", "b"}, "", "", "unexpected argument 'b'"},
  };
  for (const auto& c : cases) {
    Options o;
    std::string error;
    // An empty text marks a case that must be refused. The options are checked even then: in the
    // last case "a" and "room" were read before the stray "b", yet both fields must be empty, so a
    // refused command line leaves nothing behind.
    EXPECT_EQ(parseCommandLine(c.args, o, error, kFrontEnds), c.text[0] != 0) << error;
    EXPECT_EQ(o.send, c.text);
    EXPECT_EQ(o.sendTo, c.to);
    // For accepted cases the expected message is empty and is found in any text, so this line
    // tests the refusals only.
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST(CommandLine, ChoosesAFrontEndOfTheTableTheFirstByDefault) {
  struct Chosen {
    Args args;
    const char* frontEnd;
  };
  for (const auto& c : {Chosen{{}, "window"}, Chosen{{"--front-end", "headless", "--script", "s"}, "headless"},
                        Chosen{{"--headless", "--script", "s"}, "headless"},
                        Chosen{{"--front-end=window", "--script", "s"}, "window"},
                        Chosen{{"--front-end", "headless", "--help"}, "headless"}}) {
    Options o;
    std::string error;
    ASSERT_TRUE(parseCommandLine(c.args, o, error, kFrontEnds)) << error;
    EXPECT_EQ(o.frontEnd, c.frontEnd) << (c.args.empty() ? "(none)" : c.args[0]);
  }

  // A third name shows that the refusal lists the names from the table, with commas and a final
  // "or".
  const FrontEnd other{"other", FrontEnd::Clock::Real, false, FrontEnd::Broadcasts::Channel, nullptr};
  const FrontEnd* const three[] = {&kWindowLike, &kHeadlessFrontEnd, &other};
  // With headless in first place an empty command line chooses it, and so fails for want of a
  // script.
  const FrontEnd* const headlessFirst[] = {&kHeadlessFrontEnd, &kWindowLike};
  struct Refused {
    Args args;
    FrontEndTable table;
    const char* message;
  };
  const Refused refused[] = {
      {{"--front-end", "vnc"}, kFrontEnds, "--front-end needs window or headless, not 'vnc'"},
      {{"--front-end", "vnc"}, three, "--front-end needs window, headless or other, not 'vnc'"},
      {{"--front-end", "headless"}, kFrontEnds, "--front-end headless needs --script FILE"},
      {{}, headlessFirst, "--front-end headless needs --script FILE"},
      {{"--headless", "--front-end", "window"}, kFrontEnds, "--headless and --front-end exclude each other"},
      {{"--front-end", "window", "--front-end=headless"}, kFrontEnds, "--front-end given twice"},
      {{"--front-end"}, kFrontEnds, "--front-end needs a value"},
  };
  for (const auto& r : refused) {
    Options o;
    std::string error;
    EXPECT_FALSE(parseCommandLine(r.args, o, error, r.table));
    // Compared in full, since the message depends on how the choice was made: it names --front-end
    // headless here, but --headless when the short form was used.
    EXPECT_EQ(error, r.message);
  }
  EXPECT_NE(helpText().find("--front-end NAME"), std::string::npos);
}

TEST(CommandLine, MachineErrorsNameTheirSource) {
  platform::MachineConfig config;
  std::string error;
  Options o;
  o.machine = "/nonexistent/pc.txt";
  EXPECT_FALSE(buildMachineConfig(o, "/", config, error));
  // The message has to begin with its source, so that the user can tell a bad machine file from a
  // bad --set.
  EXPECT_EQ(error.rfind("--machine /nonexistent/pc.txt: ", 0), 0u) << error;

  Options s;
  // Put in directly, as parsing would store it: the parser asks only for KEY=VALUE and does not
  // judge the value.
  s.settings = {{"cpu", "banana"}};
  EXPECT_FALSE(buildMachineConfig(s, "/", config, error));
  EXPECT_EQ(error.rfind("--set cpu=banana: ", 0), 0u) << error;
}

TEST(CommandLine, SetWinsOverMachineFile) {
  test::TempDir dir;
  Options o;
  // One key is in both places and one in each alone: cpu becomes 486 from --set, xms.kb keeps the
  // file's 1024, and ems is added by --set.
  o.machine = dir.write("pc.txt", "cpu = 286\nxms.kb = 1024\n");
  o.settings = {{"cpu", "486"}, {"ems", "1"}};
  platform::MachineConfig config;
  std::string error;
  ASSERT_TRUE(buildMachineConfig(o, dir.root().string(), config, error)) << error;
  EXPECT_EQ(config.cpu, platform::CpuKind::I486);
  EXPECT_EQ(config.xmsKb, 1024u);
  EXPECT_TRUE(config.ems);
}

TEST(CommandLine, HelpNamesOptionsSettingsCommandsAndStatuses) {
  const std::string help = helpText();
  // Looks for samples from each part of the help, so that an option or a section dropped from the
  // text is noticed.
  for (const char* word : {"--headless", "--script FILE", "--dir DIR", "--machine FILE",
                           "--set KEY=VALUE", "--screenshot FILE", "--scale N", "--fullscreen",
                           "--mouse MODE", "Ctrl+F10", "Alt+Enter",
                           "--version", "dos.memory.kb", "[2026-01-05T09:05:00]", "textscreen",
                           "key NAME", "colours FILE", "broadcast TEXT", "Exit status", "  3  "})
    EXPECT_NE(help.find(word), std::string::npos) << word;
  EXPECT_EQ(versionText(), "tarvo 0.1.0\n");
}

TEST(CommandLine, MenuExportAndImport) {
  Options o;
  std::string error;
  ASSERT_TRUE(parseCommandLine({"--export-menus", "--dir", "work"}, o, error, kFrontEnds)) << error;
  EXPECT_TRUE(o.exportMenus);
  EXPECT_EQ(o.importMenus, "");
  ASSERT_TRUE(parseCommandLine({"--import-menus=menus.txt"}, o, error, kFrontEnds)) << error;
  // The object still held the export flag from the parse before, so this shows that it is cleared.
  EXPECT_FALSE(o.exportMenus);
  EXPECT_EQ(o.importMenus, "menus.txt");
  EXPECT_FALSE(parseCommandLine({"--import-menus"}, o, error, kFrontEnds));
  EXPECT_EQ(error, "--import-menus needs a value");
  // One run either writes the menus or reads them; asking for both is refused, whatever the file
  // holds.
  EXPECT_FALSE(parseCommandLine({"--export-menus", "--import-menus", "m.txt"}, o, error, kFrontEnds));
  EXPECT_EQ(error, "--export-menus and --import-menus exclude each other");
  for (const char* word : {"--export-menus", "--import-menus FILE", "[UNTERp.INI]", "hotkey = C", "\\xHH",
                           "FILE:LINE: reason"})
    EXPECT_NE(helpText().find(word), std::string::npos) << word;
}

}  // namespace
}  // namespace tarvo::host
