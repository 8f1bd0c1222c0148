// Which language the shell speaks and the catalogue that gives its texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "host/language.h"
#include "host/subprocess.h"
#include "host/testfiles.h"
#include "platform/messages.h"

namespace tarvo::host {
namespace {

namespace fs = std::filesystem;

// Taking the catalogues from the build's output makes the English texts available even where no
// English locale is installed.
const fs::path kBuildLocale = fs::path(TARVO_BUILD_DIR) / "share" / "locale";

// The lambda keeps its own copy of the map, so the pointers it hands out stay valid as long as the
// returned function lives, even though callers pass a temporary map. A missing name gives nullptr,
// as getenv does, while a variable set to "" gives a pointer to an empty text; the table below
// needs that difference.
Environment environmentOf(const std::map<std::string, std::string>& variables) {
  return [variables](const char* name) -> const char* {
    const auto it = variables.find(name);
    return it == variables.end() ? nullptr : it->second.c_str();
  };
}

// The order of precedence is LANGUAGE, LC_ALL, LC_MESSAGES, LANG. An unknown language in LANGUAGE
// passes the choice on, so sv with LC_ALL=en_US gives en. C or POSIX ends the search at German
// instead, even when LANG names English.
TEST(Language, AutoTakesTheFirstVariableThatNamesAKnownLanguage) {
  // German is not in this list, yet LANGUAGE=de_AT must stop the search at de. A full code is
  // tried before its bare language: fr_CA matches as it stands, en_GB falls back to en, and fr_FR
  // falls back to fr, which is unknown here.
  const auto known = [](const std::string& l) { return l == "en" || l == "fr_CA"; };
  struct Case {
    std::map<std::string, std::string> env;
    const char* chosen;
  } cases[] = {
      {{}, "de"},
      {{{"LANGUAGE", "en"}}, "en"},
      {{{"LC_ALL", "en_GB.UTF-8"}}, "en"},
      {{{"LC_MESSAGES", "en_US"}}, "en"},
      {{{"LANG", "en_IE.UTF-8@euro"}}, "en"},
      {{{"LANG", "fr_CA.UTF-8"}}, "fr_CA"},
      {{{"LANG", "fr_FR.UTF-8"}}, "de"},               // no catalogue for French
      {{{"LANGUAGE", "sv:en"}, {"LANG", "C"}}, "en"},  // a list: the first known one
      {{{"LANGUAGE", "sv"}, {"LC_ALL", "en_US.UTF-8"}}, "en"},
      {{{"LANGUAGE", ""}, {"LANG", "en_US.UTF-8"}}, "en"},  // empty counts as unset
      {{{"LC_ALL", "C"}, {"LANG", "en_US.UTF-8"}}, "de"},
      {{{"LC_ALL", "POSIX"}, {"LANG", "en_US.UTF-8"}}, "de"},
      {{{"LC_MESSAGES", "C.UTF-8"}, {"LANG", "en_US.UTF-8"}}, "de"},
      {{{"LANGUAGE", "de_AT"}, {"LANG", "en_US.UTF-8"}}, "de"},
      {{{"LC_ALL", "en_US.UTF-8"}, {"LC_MESSAGES", "de_DE.UTF-8"}}, "en"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& [k, v] : c.env) shown += k + "=" + v + " ";
    SCOPED_TRACE(shown);
    EXPECT_EQ(chooseLanguage("auto", environmentOf(c.env), known), c.chosen);
  }
  // A language given by name wins over the environment; in both calls the environment points to
  // the other language.
  EXPECT_EQ(chooseLanguage("de", environmentOf({{"LANG", "en_US.UTF-8"}}), known), "de");
  EXPECT_EQ(chooseLanguage("en", environmentOf({{"LANG", "C"}}), known), "en");
}

TEST(Language, TheBuildsEnglishCatalogueGivesCp437TextsForTheGermanIds) {
  platform::MachineConfig config;
  config.language = "en";
  std::string error;
  ASSERT_TRUE(loadLanguage(config, environmentOf({}), {kBuildLocale}, error)) << error;
  const platform::Catalogue& english = *config.messages;
  // The ids are code page 437 bytes, 81 being the small u umlaut, so a lookup must pass those
  // bytes and not UTF-8. An id that is absent gives nullptr, which is why "Menu" below is compared
  // without making a string of it.
  EXPECT_EQ(std::string(english.find("*** Hauptmen\x81 ***")), "*** Main Menu ***");
  EXPECT_EQ(std::string(english.find("Hilfe")), "Help");
  EXPECT_EQ(english.find("Menu"), nullptr);

  // tr and trFill take no catalogue argument; they use the one this scope puts in force. The scope
  // is declared after config, so it ends before the catalogue it refers to goes away.
  platform::MessagesScope scope(english);
  // The literal is split because a hex escape takes in as many hex digits as follow: unsplit, the
  // c of "ck" would become part of the escape.
  EXPECT_EQ(std::string(platform::tr("zur\x81"
                                     "ck")),
            "back");
  EXPECT_EQ(platform::trFill("*** Untermen\x81 %s ***", "System"), "*** Submenu System ***");
  // Both sides are const char*, so the comparison is of addresses: tr must hand back the very
  // pointer it was given, not a copy of the text.
  const char* unknown = "nicht im Katalog";
  EXPECT_EQ(platform::tr(unknown), unknown) << "a text without a translation stays the German one";
}

TEST(Language, GermanNeedsNoCatalogueAndOtherLanguagesSayWhatIsMissing) {
  platform::MachineConfig config;
  std::string error;
  config.language = "de";
  // No folder is given and LANG asks for English, yet loading succeeds: German is the language of
  // the ids themselves. config.messages is still set, to a catalogue without entries, so callers
  // can dereference it.
  ASSERT_TRUE(loadLanguage(config, environmentOf({{"LANG", "en_US.UTF-8"}}), {}, error)) << error;
  EXPECT_EQ(config.messages->size(), 0u);
  const char* german = "Hilfe";
  {
    platform::MessagesScope scope(*config.messages);
    EXPECT_EQ(platform::tr(german), german);
  }
  EXPECT_EQ(platform::tr(german), german) << "outside every run";

  config.language = "fr";
  EXPECT_FALSE(loadLanguage(config, environmentOf({}), {"/nonexistent"}, error));
  EXPECT_EQ(error, "language fr: no catalogue fr/LC_MESSAGES/tarvo.mo in /nonexistent");

  test::TempDir dir;
  // The file is where the search expects it, so the refusal must come from its content. Its 39
  // characters exceed the 28 bytes of a gettext header, so length alone does not explain the
  // refusal.
  fs::create_directories(dir.root() / "xx" / "LC_MESSAGES");
  dir.write("xx/LC_MESSAGES/tarvo.mo", "not a catalogue at all, but long enough");
  config.language = "xx";
  EXPECT_FALSE(loadLanguage(config, environmentOf({}), std::vector<fs::path>{dir.root()}, error));
  EXPECT_NE(error.find("not a compiled gettext catalogue"), std::string::npos) << error;
}

TEST(Language, BrokenCataloguesAreRefusedWithAReason) {
  platform::Catalogue catalogue;
  std::string why;
  // Magic, revision 0, one entry whose tables lie beyond the end.
  std::string truncated("\xDE\x12\x04\x95\0\0\0\0\x01\0\0\0\x1C\0\0\0\x24\0\0\0\0\0\0\0\0\0\0\0", 28);
  // The header puts the table of ids at 28 (0x1C) and that of translations at 36 (0x24), but the
  // data ends at 28, so already the first record is out of reach. The explicit length in the
  // constructor is needed because the bytes contain NULs.
  EXPECT_FALSE(catalogue.load(truncated, why));
  EXPECT_EQ(why, "entry 1 lies outside the file");
  std::string revision = truncated;
  // The revision is the little-endian number in bytes 4 to 7, so byte 6 makes it 0x00010000, a new
  // major revision. It must be refused before the tables are looked at, or the message would be
  // the one about entry 1.
  revision[6] = 1;
  EXPECT_FALSE(catalogue.load(revision, why));
  EXPECT_EQ(why, "a catalogue format revision this program does not know");
  EXPECT_FALSE(catalogue.load("short", why));
  EXPECT_EQ(why, "not a compiled gettext catalogue");
}

// This machine has no English locale: the program reads the build's
// catalogue by itself.
TEST(Language, TheProgramSpeaksTheLanguageOfTheEnvironmentWithoutAnInstalledLocale) {
  const fs::path data = fs::path(TARVO_SOURCE_DIR) / "data";
  const test::Png english = test::readPng(TARVO_SOURCE_DIR "/tests/shell/golden/en_main.png");
  ASSERT_TRUE(english.ok);
  // Each row blanks the variables that rank above the one meant to decide, since an empty value
  // counts as unset.
  struct Case {
    std::vector<std::string> env;
    bool inEnglish;
  } cases[] = {
      {{"LANGUAGE=", "LC_ALL=", "LC_MESSAGES=", "LANG=en_US.UTF-8"}, true},
      {{"LANGUAGE=en", "LC_ALL=C"}, true},
      {{"LANGUAGE=", "LC_ALL=C", "LANG=en_US.UTF-8"}, false},
      {{"LANGUAGE=", "LC_ALL=", "LC_MESSAGES=", "LANG="}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env[0] + " " + c.env[1] + " " + c.env.back());
    test::TempDir dir, files;
    // The program gets a fresh copy of the data for each row, so what it writes there reaches
    // neither the source tree nor the next row. copy_file throws on a directory, so data must stay
    // without subfolders.
    for (const auto& e : fs::directory_iterator(data))
      fs::copy_file(e.path(), dir.root() / e.path().filename());
    const std::string shown = files.path("shown.png");
    const test::Finished run = test::runProgram({TARVO_BINARY, "--headless", "--script",
                                                 files.write("s.txt", "wait 2000\ncolours " + shown + "\n"),
                                                 "--dir", dir.root().string()},
                                                c.env);
    EXPECT_EQ(run.status, 3) << run.err;
    const test::Png png = test::readPng(shown);
    ASSERT_TRUE(png.ok);
    // The test works in both directions: a German run has to differ from the English picture, so a
    // program that ignored the environment would fail some row.
    EXPECT_EQ(png.pixels == english.pixels, c.inEnglish);
  }
  // An unknown language set explicitly is an error, although LANGUAGE=en names one that could be
  // used instead.
  const test::Finished refused = test::runProgram({TARVO_BINARY, "--export-menus", "--set", "language=xx"},
                                                  {"LANGUAGE=en"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("language xx: no catalogue xx/LC_MESSAGES/tarvo.mo in "), std::string::npos)
      << refused.err;
}

TEST(Language, TheDosShellsMessageLineIsInTheShellsLanguage) {
  const fs::path data = fs::path(TARVO_SOURCE_DIR) / "data";
  test::TempDir dir, files;
  for (const auto& e : fs::directory_iterator(data))
    fs::copy_file(e.path(), dir.root() / e.path().filename());
  // F4 makes the program write HMTMP.BAT into its --dir folder, and the file is read back after
  // the program has ended. This shows that the chosen language also reaches text meant for another
  // program, with the CRLF line ends of a batch file.
  const test::Finished run = test::runProgram({TARVO_BINARY, "--headless", "--script",
                                               files.write("s.txt", "wait 2000\nkey F4\nwait 1000\n"),
                                               "--dir", dir.root().string(), "--set", "language=en"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(dir.read("HMTMP.BAT"),
            "@echo off\r\necho ======   back to VIRIZUDIDE with EXIT !   ======\r\nCOMMAND.COM\r\n");
}

}  // namespace
}  // namespace tarvo::host
