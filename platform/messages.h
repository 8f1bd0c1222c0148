// The texts the shell shows, in the machine's language: a compiled gettext
// catalogue (.mo) whose message ids are the German texts. Ids and texts are
// held in code page 437, so a text without a translation shows its German
// bytes unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/runcontext.h"

namespace tarvo::platform {

class Catalogue {
 public:
  // Reads the bytes of a .mo file of UTF-8 texts; false with the reason
  // when they are none. Characters code page 437 lacks are dropped.
  bool load(std::string_view mo, std::string& why);

  // The translation of `german`; nullptr when the catalogue has none.
  const char* find(std::string_view german) const;
  size_t size() const { return texts_.size(); }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::string, Hash, std::equal_to<>> texts_;
};

// The catalogue of the running program; none current means German.
using MessagesScope = RunScope<const Catalogue>;

// The text to show for the German `german`.
const char* tr(const char* german);

// The text for `german` with its first "%s" replaced by `value`.
std::string trFill(const char* german, std::string_view value);

// Marks a German text in a table for the catalogue's template; the table's
// user translates it with tr() where it draws it.
constexpr const char* N_(const char* german) { return german; }

}  // namespace tarvo::platform
