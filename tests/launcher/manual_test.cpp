// The manual page keeps up with what tarvo --help lists.
#include <gtest/gtest.h>

#include <regex>

#include "process.h"

namespace tarvo::launcher::test {
namespace {

// A name as roff writes it: each hyphen escaped.
std::string roff(const std::string& name) {
  std::string out;
  // A name such as --help comes out as \-\-help. Both arms are std::string so that the conditional
  // has one type.
  for (char c : name) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

TEST(ManualPage, NamesEveryOptionAndMachineSettingOfTheHelp) {
  const Finished help = runProgram({TARVO_BINARY, "--help"}, fs::current_path());
  ASSERT_EQ(help.status, 0);
  const std::string page = readFile(fs::path(TARVO_SOURCE_DIR) / "docs/tarvo.1");
  ASSERT_FALSE(page.empty());
  EXPECT_NE(help.out.find("tarvo(1)"), std::string::npos) << "the help points to the manual";

  std::istringstream lines(help.out);
  std::string section;
  int names = 0;
  for (std::string line; std::getline(lines, line);) {
    // A line that does not start with a space opens a section. Blank lines keep the current one,
    // so a gap inside a list does not end it.
    if (!line.empty() && line[0] != ' ') section = line;
    std::smatch m;
    const std::string text = line;
    if (section == "Options:") {
      static const std::regex option(R"(--[a-z-]+)");
      // Only the first 24 columns are searched, which keeps options mentioned further right, in
      // the descriptions, out of the count. The iterators point into text, which outlives the
      // loop.
      for (auto it = std::sregex_iterator(text.begin(), text.begin() + std::min<size_t>(text.size(), 24), option);
           it != std::sregex_iterator(); ++it, ++names)
        EXPECT_NE(page.find(roff(it->str())), std::string::npos) << it->str();
    } else if (section.starts_with("Machine settings") && std::regex_search(text, m, std::regex(R"(^  ([a-z0-9.]+) )"))) {
      ++names;
      EXPECT_NE(page.find(".B " + m[1].str() + "\n"), std::string::npos) << m[1].str();
    }
  }
  // Without this floor a reworded heading would match no section and the test would pass with
  // nothing compared.
  EXPECT_GT(names, 20);
}

// Each page reads on its own, from the source tree as installed: man -l on
// it gives no warning.
TEST(ManualPage, EveryPageRendersWithoutAWarning) {
  const Finished groff = runProgram({"groff", "--version"}, fs::current_path());
  if (groff.status != 0) GTEST_SKIP() << "no groff";
  for (const char* page : {"tarvo.1", "hmenue.1", "tarvo-run.1"}) {
    const std::string path = (fs::path(TARVO_SOURCE_DIR) / "docs" / page).string();
    const Finished r = runProgram({"groff", "-man", "-ww", "-z", path}, fs::current_path());
    EXPECT_EQ(r.status, 0) << page;
    EXPECT_EQ(r.err, "") << page;
  }
}

}  // namespace
}  // namespace tarvo::launcher::test
