// The whole shell started on fuzzed menu and settings files, driven by a
// short key sequence: it must end with 0 or 1, never crash or hang, hand
// over only whole command lines, and leave the menu files as they were.
//
// Input: parts separated by "TRVO": two key bytes, TARVO.INI, HMENUE.INI,
// UNTER0.INI .. UNTER6.INI (missing parts: no such file).
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/scancodes.h"
#include "shell/mainscreen.h"
#include "shell/shellmain.h"

namespace fs = std::filesystem;
using namespace tarvo;

namespace {

const char* const kNames[] = {"TARVO.INI", "HMENUE.INI", "UNTER0.INI", "UNTER1.INI", "UNTER2.INI",
                              "UNTER3.INI", "UNTER4.INI", "UNTER5.INI", "UNTER6.INI"};

// One working directory per process, removed when the process ends.
struct WorkDir {
  WorkDir() {
    char pattern[] = "/tmp/tarvo-fuzz-shell-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    path = pattern;
  }
  ~WorkDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

const fs::path& workDir() {
  static const WorkDir dir;
  return dir.path;
}

void clearDir() {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(workDir(), ec)) {
    fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(e.path(), ec);
  }
}

void write(const std::string& name, std::string_view bytes) {
  std::ofstream(workDir() / name, std::ios::binary) << bytes;
}

std::optional<std::string> read(const std::string& name) {
  std::ifstream in(workDir() / name, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string_view> parts(std::string_view input) {
  std::vector<std::string_view> out;
  for (;;) {
    const size_t at = input.find("TRVO");
    out.push_back(input.substr(0, at));
    if (at == std::string_view::npos) return out;
    input.remove_prefix(at + 4);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string_view> p = parts(std::string_view(reinterpret_cast<const char*>(data), size));
  clearDir();
  std::string palette(767, '\0');
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = char(i % 64);
  write("STANDARD.PAL", palette);
  write("ANWENDER.PAL", palette);
  for (size_t i = 1; i < p.size() && i - 1 < std::size(kNames); ++i) write(kNames[i - 1], p[i]);
  std::vector<std::optional<std::string>> menusBefore;
  for (size_t i = 1; i < std::size(kNames); ++i) menusBefore.push_back(read(kNames[i]));

  platform::MachineConfig config;
  platform::Machine machine(config, platform::Clock::makeVirtual(config.time));
  machine.dos().setWorkingDirectory(workDir().string());
  std::optional<int> code;
  {
    uint64_t at = 1'500'000;
    auto press = [&](const char* name) {
      const platform::ScanKey key = *platform::scanKeyByName(name);
      machine.scheduleTimer(at, [&machine, key] {
        machine.keyboard().hostKeyDown(key);
        machine.keyboard().hostKeyUp(key);
      });
      at += 600'000;
    };
    auto type = [&](uint8_t character) {
      machine.scheduleTimer(at, [&machine, character] { machine.keyboard().hostType(character); });
      at += 600'000;
    };
    for (const char* key : {"F3", "Esc", "F7", "Esc", "F2", "a", "Esc"}) press(key);
    // Two letters from the input: perhaps an entry, perhaps a submenu's.
    for (size_t i = 0; i < 2 && i < p[0].size(); ++i) type(uint8_t('a' + uint8_t(p[0][i]) % 26));
    for (int i = 0; i < 4; ++i)
      for (const char* key : {"Esc", "F10", "Enter"}) press(key);
    try {
      shell::shellMain(machine);
    } catch (const platform::ProgramExit& exit) {
      code = exit.code;
    }
  }
  if (!code || (*code != 0 && *code != 1)) std::abort();
  const std::optional<std::string> handoff = read("HMTMP.BAT");
  // Exit 0 hands over whole lines; 1 hands over nothing.
  if (*code == 0 && (!handoff || handoff->size() < 2 || handoff->substr(handoff->size() - 2) != "\r\n"))
    std::abort();
  if (*code == 1 && handoff && !handoff->empty()) std::abort();
  // No save was asked for: the menu files are as they were (opening a
  // missing one creates it empty).
  for (size_t i = 1; i < std::size(kNames); ++i) {
    const std::optional<std::string> after = read(kNames[i]);
    if (after != menusBefore[i - 1] && !(!menusBefore[i - 1] && after == "")) std::abort();
  }
  return 0;
}
