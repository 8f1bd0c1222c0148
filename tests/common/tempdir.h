// A fresh directory for one test, removed with everything in it at the end,
// read-only files and folders included.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace tarvo::test {

// Owns one directory on disk from construction to destruction, so paths it has handed out are of
// no use once it is gone.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "tarvo") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp() overwrites the six X characters in the string's own buffer, so the pattern holds
    // the final name only after this call.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
    path_ = pattern;
  }
  ~TempDir() {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Removing an entry needs write permission on its folder. A folder gets owner rights before
    // increment() descends into it, so even an unreadable one can be listed. The error codes keep
    // the destructor from throwing.
    for (auto e = fs::recursive_directory_iterator(path_, ec); !ec && e != fs::recursive_directory_iterator();
         e.increment(ec))
      fs::permissions(e->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  const std::filesystem::path& root() const { return path_; }
  std::string path(const std::string& name) const { return (path_ / name).string(); }
  std::string write(const std::string& name, const std::string& content) const {
    std::ofstream(path_ / name, std::ios::binary) << content;
    return path(name);
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path path_;
};

}  // namespace tarvo::test
