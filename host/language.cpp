/*
 * Settles which language the shell speaks and puts that language's catalogue into the machine
 * configuration. loadLanguage drives the rest: chooseLanguage turns the setting or the environment
 * into a code, asking through a callback whether findCatalogue has a file for a candidate, and the
 * file then found is read and parsed. German needs no file and is also the fallback.
 * config.messages is replaced only on success.
 */
#include "host/language.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>
#include <system_error>

namespace tarvo::host {

namespace fs = std::filesystem;

namespace {

constexpr char kGerman[] = "de";
constexpr char kDomainFile[] = "tarvo.mo";

// A locale name without its code set and modifier: "en_GB.UTF-8@euro" is
// "en_GB".
std::string_view languagePart(std::string_view name) { return name.substr(0, name.find_first_of(".@")); }

bool namesGerman(std::string_view name) {
  const std::string_view language = languagePart(name);
  return language == "C" || language == "POSIX" || language == kGerman || language.starts_with("de_");
}

// The language `name` stands for, or empty when it names none with a
// catalogue.
std::string languageOf(std::string_view name, const std::function<bool(const std::string&)>& hasCatalogue) {
  // Tested before any catalogue is looked for, so "C" or "de_AT.UTF-8" ends the search with
  // German.
  if (namesGerman(name)) return kGerman;
  const std::string full(languagePart(name));
  if (full.empty()) return {};
  if (hasCatalogue(full)) return full;
  // With no catalogue for "en_GB" this tries "en"; a name without an underscore is not looked up
  // twice.
  const std::string plain = full.substr(0, full.find('_'));
  if (plain != full && hasCatalogue(plain)) return plain;
  return {};
}

}  // namespace

std::vector<fs::path> catalogueFolders() {
  std::vector<fs::path> folders;
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  // Two levels up from the program file: /opt/t/bin/tarvo gives /opt/t/share/locale. If the link
  // cannot be read, only the folder set at build time is left.
  if (!ec) folders.push_back(program.parent_path().parent_path() / "share" / "locale");
  folders.emplace_back(TARVO_LOCALEDIR);
  return folders;
}

fs::path findCatalogue(const std::string& language, const std::vector<fs::path>& folders) {
  for (const fs::path& folder : folders) {
    const fs::path file = folder / language / "LC_MESSAGES" / kDomainFile;
    std::error_code ec;
    if (fs::is_regular_file(file, ec)) return file;
  }
  return {};
}

std::string chooseLanguage(const std::string& setting, const Environment& env,
                           const std::function<bool(const std::string&)>& hasCatalogue) {
  // A language set by name is returned unchecked; loadLanguage reports it when its catalogue is
  // missing.
  if (setting != "auto") return setting;
  for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = env(variable);
    if (!value) continue;
    std::string_view rest = value;
    while (!rest.empty()) {
      // Only LANGUAGE is a list: "fr:en_GB" tries fr, then en_GB. For the others npos takes the
      // whole value and ends the loop after one pass.
      const size_t colon = std::string_view(variable) == "LANGUAGE" ? rest.find(':') : std::string_view::npos;
      const std::string language = languageOf(rest.substr(0, colon), hasCatalogue);
      if (!language.empty()) return language;
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  return kGerman;
}

bool loadLanguage(platform::MachineConfig& config, const Environment& env,
                  const std::vector<fs::path>& folders, std::string& error) {
  const std::string language = chooseLanguage(config.language, env, [&](const std::string& l) {
    return !findCatalogue(l, folders).empty();
  });
  auto catalogue = std::make_shared<platform::Catalogue>();
  // For German the catalogue stays as constructed, so config.messages is still set to an object.
  if (language != kGerman) {
    const fs::path file = findCatalogue(language, folders);
    if (file.empty()) {
      error = "language " + language + ": no catalogue " + language + "/LC_MESSAGES/" + kDomainFile;
      for (const fs::path& folder : folders)
        error += (&folder == &folders.front() ? " in " : " or ") + folder.string();
      return false;
    }
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::string why;
    if (!in.is_open() || in.bad()) {
      why = "cannot read it";
    } else {
      catalogue->load(bytes, why);
    }
    if (!why.empty()) {
      error = "language " + language + ": " + file.string() + ": " + why;
      return false;
    }
  }
  config.messages = std::move(catalogue);
  return true;
}

}  // namespace tarvo::host
