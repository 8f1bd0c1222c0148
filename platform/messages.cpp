#include "platform/messages.h"

#include <cstdint>
#include <cstring>

#include "platform/cp437.h"

namespace tarvo::platform {

namespace {

constexpr uint32_t kMagic = 0x950412DE;
constexpr size_t kHeaderBytes = 28;

// The .mo file's words, in whichever byte order its magic number says.
class MoReader {
 public:
  explicit MoReader(std::string_view bytes) : bytes_(bytes) {}

  bool readMagic() {
    if (bytes_.size() < kHeaderBytes) return false;
    if (word(0) == kMagic) return true;
    swapped_ = true;
    return word(0) == kMagic;
  }

  uint32_t word(size_t at) const {
    uint32_t w = 0;
    std::memcpy(&w, bytes_.data() + at, 4);
    if (swapped_) w = (w >> 24) | ((w >> 8) & 0xFF00) | ((w << 8) & 0xFF0000) | (w << 24);
    return w;
  }

  // The string of table entry `index`; false when it lies outside the file.
  bool string(uint32_t table, uint32_t index, std::string_view& out) const {
    const uint64_t entry = uint64_t(table) + 8ull * index;
    if (entry + 8 > bytes_.size()) return false;
    const uint32_t length = word(size_t(entry)), offset = word(size_t(entry + 4));
    if (uint64_t(offset) + length + 1 > bytes_.size()) return false;
    out = bytes_.substr(offset, length);
    return true;
  }

 private:
  std::string_view bytes_;
  bool swapped_ = false;
};

// The first of a plural entry's NUL-separated forms.
std::string_view firstForm(std::string_view s) { return s.substr(0, s.find('\0')); }

}  // namespace

bool Catalogue::load(std::string_view mo, std::string& why) {
  MoReader reader(mo);
  if (!reader.readMagic()) {
    why = "not a compiled gettext catalogue";
    return false;
  }
  if (reader.word(4) >> 16 != 0) {
    why = "a catalogue format revision this program does not know";
    return false;
  }
  const uint32_t count = reader.word(8), ids = reader.word(12), texts = reader.word(16);
  std::unordered_map<std::string, std::string, Hash, std::equal_to<>> loaded;
  for (uint32_t i = 0; i < count; ++i) {
    std::string_view id, text;
    if (!reader.string(ids, i, id) || !reader.string(texts, i, text)) {
      why = "entry " + std::to_string(i + 1) + " lies outside the file";
      return false;
    }
    if (id.empty()) {
      if (text.find("charset=UTF-8") == std::string_view::npos) {
        why = "its texts are not UTF-8";
        return false;
      }
      continue;
    }
    text = firstForm(text);
    if (text.empty()) continue;  // untranslated: the German shows
    loaded.emplace(utf8ToCp437(firstForm(id)), utf8ToCp437(text));
  }
  texts_ = std::move(loaded);
  return true;
}

const char* Catalogue::find(std::string_view german) const {
  if (texts_.empty()) return nullptr;
  const auto it = texts_.find(german);
  return it == texts_.end() ? nullptr : it->second.c_str();
}

const char* tr(const char* german) {
  const Catalogue* catalogue = MessagesScope::find();
  if (!catalogue || !german) return german;
  const char* text = catalogue->find(german);
  return text ? text : german;
}

std::string trFill(const char* german, std::string_view value) {
  std::string text = tr(german);
  if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, value);
  return text;
}

}  // namespace tarvo::platform
