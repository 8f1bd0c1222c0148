// Scripts: the input of a run as lines of text, parsed whole before the run.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"

namespace tarvo::host {

struct ScriptLine {
  enum class Kind { Key, Type, Click, Press, Release, Move, Wait, Broadcast, Screenshot, Colours };
  Kind kind = Kind::Wait;
  int line = 0;                          // 1-based line in the file
  std::vector<platform::ScanKey> keys;   // Key: the modifiers first, the key last
  std::string text;                      // Type, Broadcast: CP437; Screenshot, Colours: file name
  int x = 0, y = 0;                      // Click, Press: position; Move: mickeys
  uint32_t ms = 0;                       // Wait
};

struct Script {
  std::string name;  // as given, for messages
  std::vector<ScriptLine> lines;
};

// Limits that bound what a broken or hostile file can cost. The virtual
// time bounds the work: the costliest screen saver draws half an hour of it
// in a few seconds of processor time, idle time costs far less.
inline constexpr size_t kMaxScriptLineBytes = 4096;
inline constexpr size_t kMaxScriptBytes = 16u << 20;
inline constexpr uint32_t kMaxWaitMs = 1'800'000;        // half an hour
inline constexpr uint64_t kMaxScriptTimeUs = 1'800'000'000;  // the whole script, also half an hour
inline constexpr int kMaxPictures = 200;                  // screenshot and colours lines
inline constexpr int kMaxMickeys = 32767;

using KeyLookup = std::function<std::optional<platform::ScanKey>(std::string_view)>;

// Parses script text. On failure `error` is "NAME:LINE: reason".
bool parseScript(std::string_view text, const std::string& name, Script& script,
                 std::string& error, const KeyLookup& lookup = {});
// Reads and parses a script file (a regular file of at most kMaxScriptBytes).
bool loadScript(const std::string& path, Script& script, std::string& error,
                const KeyLookup& lookup = {});

}  // namespace tarvo::host
