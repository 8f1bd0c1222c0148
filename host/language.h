// The language the shell speaks: the machine setting, or with "auto" the
// host's environment, and the catalogue that holds its texts.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/config.h"

namespace tarvo::host {

// Looks up an environment variable; nullptr when it is not set.
using Environment = std::function<const char*(const char*)>;

// The folders that may hold LANG/LC_MESSAGES/tarvo.mo, first match wins:
// share/locale beside the program's folder (the build tree's and an
// installed tree's), then the one the build installs to.
std::vector<std::filesystem::path> catalogueFolders();

// The catalogue of `language` in `folders`; empty when none has it.
std::filesystem::path findCatalogue(const std::string& language,
                                    const std::vector<std::filesystem::path>& folders);

// "de", or a language with a catalogue. "auto" takes the first of
// LANGUAGE (a list split at colons), LC_ALL, LC_MESSAGES and LANG that
// names German, C, POSIX or a language with a catalogue (en_GB.UTF-8 tries
// en_GB, then en); German when none does.
std::string chooseLanguage(const std::string& setting, const Environment& env,
                           const std::function<bool(const std::string&)>& hasCatalogue);

// Fills config.messages for config.language; false with the reason when
// the language chosen by name has no catalogue or its catalogue is broken.
bool loadLanguage(platform::MachineConfig& config, const Environment& env,
                  const std::vector<std::filesystem::path>& folders, std::string& error);

}  // namespace tarvo::host
