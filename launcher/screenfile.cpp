/*
 * Writes the content to a new file in the destination folder, flushes it and renames it over the
 * old name, so a reader finds either the old file or the complete new one. Folders are opened once
 * and then used through their descriptors, so a later rename of a path can't redirect the write. A
 * link as the last part of the path is resolved first, and its target's folder then takes the
 * place of the first one. The checks on the existing file come before the temporary file is
 * created, so a refusal leaves nothing to clean up.
 */
#include "launcher/screenfile.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace tarvo::launcher {

namespace {

// Owns one descriptor and closes it on every return path; a negative value means none is held.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  void reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// "a/b/x" gives "a/b", "/x" gives "/" and a bare "x" gives ".", so the result can always be
// opened.
std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int openFolder(const std::string& path) {
  return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
}

// Where an open folder really is, whatever its path has become since.
std::string whereIs(int folder) {
  char link[64], path[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", folder);
  // readlink adds no terminator, so the string is built from the returned length.
  const ssize_t n = readlink(link, path, sizeof path - 1);
  return n > 0 ? std::string(path, size_t(n)) : std::string();
}

// The rule of the shell's own files: a link may lead anywhere below the
// folder, the folder itself not included.
bool isBelow(const std::string& path, const std::string& folder) {
  if (folder.empty() || path.size() <= folder.size()) return false;
  // The root already ends in a slash, so the test below would look one character too far and
  // reject "/etc".
  if (folder == "/") return path[0] == '/';
  // The slash test keeps "/a/bc" from counting as below "/a/b".
  return path.starts_with(folder) && path[folder.size()] == '/';
}

// A name for the temporary file that no one else picks; hidden, and no DOS
// name, so that the shell never lists it.
std::string temporaryName(const std::string& name, int attempt) {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  char suffix[48];
  snprintf(suffix, sizeof suffix, ".%d.%ld.%d", int(getpid()), long(t.tv_nsec), attempt);
  return "." + name + suffix;
}

bool writeAll(int fd, const std::string& content) {
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = write(fd, content.data() + done, content.size() - done);
    // A signal before any byte was written is no failure; a short write just moves `done` on.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace

bool writeScreenFile(const std::string& path, const std::string& content, std::string& error) {
  const auto fail = [&error](const std::string& why) {
    error = why;
    return false;
  };
  std::string name = nameOf(path);
  if (name.empty() || name == "." || name == "..") return fail("no file name");
  Descriptor folder(openFolder(folderOf(path)));
  if (folder.get() < 0) return fail(strerror(errno));
  int into = folder.get();  // the folder that gets the file
  Descriptor linkedFolder;

  struct stat st{};
  bool exists = fstatat(into, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (!exists && errno != ENOENT) return fail(strerror(errno));
  if (exists && S_ISLNK(st.st_mode)) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return fail("it is a link that leads nowhere");
    const std::string target = resolved;
    free(resolved);
    const std::string base = whereIs(folder.get());
    if (!isBelow(target, base)) return fail("it is a link out of its folder");
    linkedFolder.reset(openFolder(folderOf(target)));
    if (linkedFolder.get() < 0) return fail(strerror(errno));
    // Checked again on the folder as opened, which no rename can move.
    const std::string opened = whereIs(linkedFolder.get());
    // Equality is allowed here because a target directly inside the folder has that folder as its
    // parent.
    if (opened != base && !isBelow(opened, base)) return fail("it is a link out of its folder");
    into = linkedFolder.get();
    name = nameOf(target);
    exists = fstatat(into, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT) return fail(strerror(errno));
  }
  if (exists) {
    if (S_ISLNK(st.st_mode)) return fail("it is a link out of its folder");
    if (S_ISDIR(st.st_mode)) return fail("it is a folder");
    if (S_ISFIFO(st.st_mode)) return fail("it is a FIFO");
    if (!S_ISREG(st.st_mode)) return fail("it is no regular file");
    // A rename needs write permission on the folder only, so it would replace a read-only file
    // without this check.
    if ((st.st_mode & S_IWUSR) == 0) return fail("it is read-only");
  }

  std::string temporary;
  Descriptor file;
  for (int attempt = 0; attempt < 100 && file.get() < 0; ++attempt) {
    temporary = temporaryName(name, attempt);
    // O_EXCL turns a name already in use into EEXIST, which leads to the next attempt; any other
    // error ends the search.
    file.reset(openat(into, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666));
    if (file.get() < 0 && errno != EEXIST) return fail(strerror(errno));
  }
  if (file.get() < 0) return fail(strerror(errno));
  // The file it replaces keeps its permissions.
  bool ok = (!exists || fchmod(file.get(), st.st_mode & 07777) == 0) && writeAll(file.get(), content) &&
            fsync(file.get()) == 0;
  // Kept now because the close and the unlink below may change errno.
  int saved = errno;
  file.reset(-1);
  if (ok && renameat(into, temporary.c_str(), into, name.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    unlinkat(into, temporary.c_str(), 0);
    return fail(strerror(saved));
  }
  fsync(into);
  return true;
}

}  // namespace tarvo::launcher
