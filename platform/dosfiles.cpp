/*
 * Serves DOS file calls from one host directory through a fixed table of handles. A name is
 * brought to its upper-case 8.3 form, checked against the device names and then searched for in
 * the directory without regard to case; the host name found is what the system calls get. Each
 * handle is a device or a host descriptor with its own position. Calls that change or read files
 * pass a shared fault counter, which can make a chosen one fail. Results are 0 or a DOS error,
 * translated from errno where the host refused.
 */
#include "platform/dosfiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/cp437.h"

namespace tarvo::platform {

namespace {

constexpr const char* kAttributeName = "user.DOSATTRIB";

// DOS upper-cases names; in code page 437 that includes the letters whose
// capital exists in the code page.
uint8_t upperCase(uint8_t c) {
  if (c >= 'a' && c <= 'z') return uint8_t(c - 'a' + 'A');
  switch (c) {
    case 0x81: return 0x9A;  // ü
    case 0x82: return 0x90;  // é
    case 0x84: return 0x8E;  // ä
    case 0x86: return 0x8F;  // å
    case 0x87: return 0x80;  // ç
    case 0x91: return 0x92;  // æ
    case 0x94: return 0x99;  // ö
    case 0xA4: return 0xA5;  // ñ
    default: return c;
  }
}

bool allowedInName(uint8_t c) {
  if (c >= 0x80) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  // strchr also finds the terminating zero of its string, so a zero byte has to be ruled out
  // first. Slash, backslash, colon and the wildcards are not in the list, which keeps a name from
  // being a path.
  return c != 0 && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

uint16_t dosError(int error) {
  switch (error) {
    case ENOENT: return DosFiles::kFileNotFound;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return DosFiles::kPathNotFound;
    case EMFILE: case ENFILE: return DosFiles::kTooManyOpenFiles;
    case EBADF: return DosFiles::kInvalidHandle;
    default: return DosFiles::kAccessDenied;  // EACCES, EPERM, EROFS, EISDIR and the rest
  }
}

// The host stops a write short rather than failing it when the disk is full.
bool stopsShort(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

bool noAttributeSupport(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

bool isReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

uint16_t readHiddenSystem(const std::string& path) {
  char text[32] = {};
  // One byte is held back so that the text stays zero-terminated for strtoul. A missing attribute
  // gives -1 and fails the length test below, which reads as neither hidden nor system.
  ssize_t n = getxattr(path.c_str(), kAttributeName, text, sizeof text - 1);
  if (n < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return 0;
  return uint16_t(std::strtoul(text + 2, nullptr, 16) & (DosFiles::kHidden | DosFiles::kSystem));
}

uint16_t writeHiddenSystem(const std::string& path, uint16_t bits) {
  bits &= DosFiles::kHidden | DosFiles::kSystem;
  int rc;
  if (bits) {
    char text[8];
    int n = std::snprintf(text, sizeof text, "0x%x", unsigned(bits));
    rc = setxattr(path.c_str(), kAttributeName, text, size_t(n), 0);
  } else {
    rc = removexattr(path.c_str(), kAttributeName);
    // Removing an attribute that was never there is the wanted state already, not a failure.
    if (rc != 0 && errno == ENODATA) rc = 0;
  }
  // On a file system without extended attributes the two bits are dropped and the call still
  // succeeds, so that the read-only part of a change can go through.
  if (rc == 0 || noAttributeSupport(errno)) return 0;
  return dosError(errno);
}

// Read-only becomes the write permission; hidden and system the extended
// attribute. The order keeps the file writable while its attribute changes,
// which the host requires of an owner who is not the superuser.
uint16_t applyAttributes(const std::string& path, const struct stat& st, uint16_t attributes) {
  const bool readOnly = attributes & DosFiles::kReadOnly;
  // Read-only takes the write permission from everyone, while clearing it gives it back to the
  // owner alone: 0644 becomes 0444 and then 0644 again.
  const mode_t mode = readOnly ? (st.st_mode & ~mode_t(0222)) : (st.st_mode | S_IWUSR);
  const bool modeChanges = (mode & 07777) != (st.st_mode & 07777);
  if (!readOnly && modeChanges && chmod(path.c_str(), mode & 07777) != 0) return dosError(errno);
  if (uint16_t e = writeHiddenSystem(path, attributes)) return e;
  if (readOnly && modeChanges && chmod(path.c_str(), mode & 07777) != 0) return dosError(errno);
  return 0;
}

// The name's characters as code page 437, or nullopt when one has no place there.
std::optional<std::string> hostNameAsCp437(const char* name) {
  std::string out;
  for (char32_t c : decodeUtf8(name)) {
    auto b = unicodeToCp437(c);
    if (!b) return std::nullopt;
    out += char(*b);
  }
  return out;
}

// Expects a name from canonicalName, as the comparison is in upper case. The extension is ignored,
// so CON.TXT is the console too; callers therefore ask here before they look in the directory.
DosFiles::Device deviceNamed(const std::string& dosName) {
  const std::string base = dosName.substr(0, dosName.find('.'));
  if (base == "CON") return DosFiles::Device::Console;
  if (base == "AUX" || (base.size() == 4 && base.compare(0, 3, "COM") == 0 && base[3] >= '1' &&
                        base[3] <= '4'))
    return DosFiles::Device::Aux;
  if (base == "PRN" || (base.size() == 4 && base.compare(0, 3, "LPT") == 0 && base[3] >= '1' &&
                        base[3] <= '3'))
    return DosFiles::Device::Printer;
  if (base == "NUL") return DosFiles::Device::Null;
  return DosFiles::Device::None;
}

}  // namespace

// Cuts the name at a zero byte and shortens each part instead of refusing it: "longfilename.text"
// becomes "LONGFILE.TEX". Characters beyond the limit are still checked. A second dot or an empty
// base gives nullopt, which also rules out "." and "..", and a trailing dot disappears. The other
// methods compare and search with this form only.
std::optional<std::string> DosFiles::canonicalName(std::string_view name) {
  name = name.substr(0, name.find('\0'));
  std::string base, extension;
  bool inExtension = false;
  for (char ch : name) {
    const uint8_t c = uint8_t(ch);
    if (c == '.') {
      if (inExtension) return std::nullopt;
      inExtension = true;
      continue;
    }
    if (!allowedInName(c)) return std::nullopt;
    std::string& part = inExtension ? extension : base;
    if (part.size() < (inExtension ? 3u : 8u)) part += char(upperCase(c));
  }
  if (base.empty()) return std::nullopt;
  return extension.empty() ? base : base + "." + extension;
}

// The five standard handles are occupied from the start, so the first file opened gets handle 5
// unless one of them was closed before.
DosFiles::DosFiles() {
  handles_[0].device = handles_[1].device = handles_[2].device = Device::Console;
  handles_[3].device = Device::Aux;
  handles_[4].device = Device::Printer;
}

DosFiles::~DosFiles() {
  for (Entry& e : handles_)
    if (e.fd >= 0) ::close(e.fd);
}

std::string DosFiles::hostPath(const std::string& hostName) const {
  return directory_ + "/" + hostName;
}

// Counts the operation even when no fault is set, so it has to be called once for each change and
// before the host is touched. With `at` 3, a full disk fails the third change alone, a stop the
// third and all that follow.
bool DosFiles::faultHere() {
  ++changes_;
  if (fault_.at == 0 || fault_.kind == DiskFaultKind::ReadError) return false;
  return fault_.kind == DiskFaultKind::Stop ? changes_ >= fault_.at : changes_ == fault_.at;
}

// Reads have a counter of their own, so changes in between do not shift the point at which a read
// fault strikes.
bool DosFiles::readFaultHere() {
  ++reads_;
  return fault_.at != 0 && fault_.kind == DiskFaultKind::ReadError && reads_ == fault_.at;
}

bool DosFiles::staysInside(const std::string& path) const {
  struct stat link;
  // Only a link as the last component can lead elsewhere, since the name itself holds no slash. A
  // path that does not exist or is no link passes.
  if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return true;
  char* target = realpath(path.c_str(), nullptr);
  char* base = realpath(directory_.c_str(), nullptr);
  // The slash after the prefix is needed: without it, /data/dos2/x would count as inside
  // /data/dos. A link whose target is gone has no real path and is reported as outside.
  const bool inside = target && base && std::strncmp(target, base, std::strlen(base)) == 0 &&
                      target[std::strlen(base)] == '/';
  std::free(target);
  std::free(base);
  return inside;
}

// A name that is not there is no error here: `error` stays 0 and `hostName` empty. Callers have to
// test both, because creating and renaming need just that case.
DosFiles::Found DosFiles::find(const std::string& dosName) const {
  Found found;
  DIR* dir = opendir(directory_.c_str());
  if (!dir) {
    found.error = errno == EACCES ? kAccessDenied : kPathNotFound;
    return found;
  }
  // Several host names may differ only in case: the upper-case one wins, else
  // the first in byte order, so the choice does not depend on the directory.
  const std::string exact = cp437ToUtf8(dosName);
  while (const dirent* entry = readdir(dir)) {
    auto cp437 = hostNameAsCp437(entry->d_name);
    // Lengths are compared in CP437 bytes, as an umlaut takes two bytes in UTF-8 and one here.
    // Host names are not shortened, so "a.text" is not found as A.TEX.
    if (!cp437 || cp437->size() != dosName.size()) continue;
    bool same = true;
    for (size_t i = 0; i < dosName.size() && same; ++i)
      same = upperCase(uint8_t((*cp437)[i])) == uint8_t(dosName[i]);
    if (!same) continue;
    // The exact upper-case spelling ends the search. Otherwise the whole directory has to be read:
    // of "readme.txt" and "Readme.txt" the second is taken, as 'R' sorts before 'r'.
    if (entry->d_name == exact) {
      found.hostName = exact;
      break;
    }
    if (found.hostName.empty() || entry->d_name < found.hostName) found.hostName = entry->d_name;
  }
  closedir(dir);
  return found;
}

// A slot is free only if it has neither a device nor a descriptor. The lowest one is taken, so a
// closed handle's number comes back with the next open.
int DosFiles::freeHandle() const {
  for (int i = 0; i < kHandleCount; ++i)
    if (handles_[i].device == Device::None && handles_[i].fd < 0) return i;
  return -1;
}

// Gives nullptr for devices as well, as they have no descriptor; methods that accept devices must
// ask device() first.
DosFiles::Entry* DosFiles::file(uint16_t handle) {
  if (handle >= kHandleCount || handles_[handle].fd < 0) return nullptr;
  return &handles_[handle];
}

// Takes over `fd`: it belongs to the table afterwards, or is closed here when no slot is free, so
// the caller must not close it in either case.
uint16_t DosFiles::attach(int fd, uint8_t access, uint16_t& handle) {
  int i = freeHandle();
  if (i < 0) {
    ::close(fd);
    return kTooManyOpenFiles;
  }
  handles_[i] = Entry{Device::None, fd, access, 0};
  handle = uint16_t(i);
  return 0;
}

uint16_t DosFiles::attachDevice(Device device, uint16_t& handle) {
  int i = freeHandle();
  if (i < 0) return kTooManyOpenFiles;
  handles_[i] = Entry{device, -1, 2, 0};
  handle = uint16_t(i);
  return 0;
}

uint16_t DosFiles::createFile(std::string_view name, uint16_t attributes, uint16_t& handle) {
  auto dosName = canonicalName(name);
  if (!dosName) return kPathNotFound;
  if (attributes & (kVolumeLabel | kDirectory)) return kAccessDenied;
  // Checked before the host is touched, so that a full table neither creates a file nor empties an
  // existing one.
  if (freeHandle() < 0) return kTooManyOpenFiles;
  if (Device d = deviceNamed(*dosName); d != Device::None) return attachDevice(d, handle);
  Found found = find(*dosName);
  if (found.error) return found.error;
  if (faultHere()) return kAccessDenied;
  int fd;
  std::string path;
  if (!found.hostName.empty()) {
    path = hostPath(found.hostName);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return dosError(errno);
    // The open below follows links and truncates, so these checks must come first: a link out of
    // the directory would otherwise have its target emptied.
    if (!S_ISREG(st.st_mode) || isReadOnly(st) || !staysInside(path)) return kAccessDenied;
    fd = ::open(path.c_str(), O_RDWR | O_TRUNC | O_CLOEXEC | O_NOCTTY);
  } else {
    path = hostPath(cp437ToUtf8(*dosName));
    // O_EXCL makes the call fail if the name has appeared since the search, rather than open
    // something that was not checked.
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  }
  if (fd < 0) return dosError(errno);
  // The new attributes replace the old ones; a failure to keep them does not
  // undo the create, as the handle is open for writing either way.
  struct stat st;
  if (fstat(fd, &st) == 0) applyAttributes(path, st, attributes);
  return attach(fd, 2, handle);
}

uint16_t DosFiles::openFile(std::string_view name, uint8_t accessMode, uint16_t& handle) {
  auto dosName = canonicalName(name);
  if (!dosName) return kPathNotFound;
  // Only the low three bits are the access mode, the sharing bits above them are ignored: 0x42
  // opens for reading and writing.
  const uint8_t access = accessMode & 7;
  if (access > 2) return kInvalidAccessCode;
  if (freeHandle() < 0) return kTooManyOpenFiles;
  if (Device d = deviceNamed(*dosName); d != Device::None) return attachDevice(d, handle);
  Found found = find(*dosName);
  if (found.error) return found.error;
  if (found.hostName.empty()) return kFileNotFound;
  const std::string path = hostPath(found.hostName);
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return dosError(errno);
  if (!S_ISREG(st.st_mode)) return kAccessDenied;
  // Both conditions concern writing only; a read-only file or a link that leads outside can still
  // be opened with access 0.
  if (access != 0 && (isReadOnly(st) || !staysInside(path))) return kAccessDenied;
  if (readFaultHere()) return kAccessDenied;
  static constexpr int kFlags[3] = {O_RDONLY, O_WRONLY, O_RDWR};
  int fd = ::open(path.c_str(), kFlags[access] | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return dosError(errno);
  return attach(fd, access, handle);
}

// The standard handles can be closed like any other. Resetting the entry is what makes the slot
// free again, for devices too.
uint16_t DosFiles::closeFile(uint16_t handle) {
  if (handle >= kHandleCount) return kInvalidHandle;
  Entry& e = handles_[handle];
  if (e.device == Device::None && e.fd < 0) return kInvalidHandle;
  if (e.fd >= 0) ::close(e.fd);
  e = Entry{};
  return 0;
}

DosFiles::Device DosFiles::device(uint16_t handle) const {
  return handle < kHandleCount ? handles_[handle].device : Device::None;
}

uint16_t DosFiles::readFile(uint16_t handle, void* buffer, uint16_t count, uint16_t& moved) {
  moved = 0;
  // A device delivers nothing: success with 0 bytes moved, which a program takes for the end of
  // the file.
  if (device(handle) != Device::None) return 0;
  Entry* e = file(handle);
  if (!e) return kInvalidHandle;
  if (e->access == 1) return kAccessDenied;
  if (readFaultHere()) return kAccessDenied;
  auto* bytes = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < count) {
    // The position is kept in the entry and handed over with each call; the descriptor's own
    // offset plays no part, so seek needs no host call to move it.
    ssize_t n = pread(e->fd, bytes + done, count - done, off_t(e->position) + off_t(done));
    if (n > 0) {
      done += size_t(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      // An error after some bytes is held back and the short count returned. The position then
      // stands at the failing place, so the next read meets the error with nothing done and
      // reports it.
      if (done == 0) return dosError(errno);
      break;
    }
  }
  e->position = uint32_t(e->position + done);
  moved = uint16_t(done);
  return 0;
}

uint16_t DosFiles::writeFile(uint16_t handle, const void* buffer, uint16_t count, uint16_t& moved) {
  moved = 0;
  // Output to a device is reported as fully written, but nothing is put out here.
  if (device(handle) != Device::None) {
    moved = count;
    return 0;
  }
  Entry* e = file(handle);
  if (!e) return kInvalidHandle;
  if (e->access == 0) return kAccessDenied;
  // Asked before the zero-length case, because setting the file's size is a change that counts as
  // well.
  const bool fails = faultHere();
  // In DOS a write of 0 bytes sets the file's size to the current position: at position 100, a
  // file of 300 bytes is cut to 100, and a shorter one is extended.
  if (count == 0) {
    if (fails) return kAccessDenied;
    return ftruncate(e->fd, off_t(e->position)) == 0 ? 0 : dosError(errno);
  }
  // The other fault kinds fail outright with nothing written. A full disk goes on and returns
  // success with a short count: of 5 bytes, 2 are written and `moved` is 2.
  if (fails && fault_.kind != DiskFaultKind::DiskFull) return kAccessDenied;
  // A full disk takes the first half of the bytes.
  const uint16_t room = fails ? uint16_t(count / 2) : count;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  size_t done = 0;
  while (done < room) {
    ssize_t n = pwrite(e->fd, bytes + done, room - done, off_t(e->position) + off_t(done));
    if (n > 0) {
      done += size_t(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // Nothing written and not for lack of room: a plain failure. Otherwise
      // the program sees the short count, never a complete write.
      if (n < 0 && done == 0 && !stopsShort(errno)) return dosError(errno);
      break;
    }
  }
  // Moves on by what was really written, so that a program which repeats the rest after a short
  // count continues without a gap.
  e->position = uint32_t(e->position + done);
  moved = uint16_t(done);
  return 0;
}

uint16_t DosFiles::seek(uint16_t handle, uint8_t origin, uint32_t offset, uint32_t& position) {
  if (device(handle) != Device::None) {
    position = 0;
    return origin > 2 ? kInvalidFunction : 0;
  }
  Entry* e = file(handle);
  if (!e) return kInvalidHandle;
  uint32_t base = 0;
  switch (origin) {
    case 0: break;
    case 1: base = e->position; break;
    case 2: {
      struct stat st;
      if (fstat(e->fd, &st) != 0) return dosError(errno);
      base = uint32_t(st.st_size);
      break;
    }
    default: return kInvalidFunction;
  }
  // The sum is taken modulo 2^32, so a negative distance works as its two's complement: from
  // position 100, offset 0xFFFFFFF6 leads to 90. Going past the end is allowed and does not change
  // the file by itself.
  e->position = base + offset;
  position = e->position;
  return 0;
}

uint16_t DosFiles::existingFile(std::string_view name, std::string& path, struct stat& st) const {
  auto dosName = canonicalName(name);
  if (!dosName) return kPathNotFound;
  if (deviceNamed(*dosName) != Device::None) return kAccessDenied;
  Found found = find(*dosName);
  if (found.error) return found.error;
  if (found.hostName.empty()) return kFileNotFound;
  // Set before stat, so `path` is filled even when a link's target is missing and an error comes
  // back. setAttributes and deleteFile rely on this to recognise such a link; `st` is valid only
  // when the result is 0.
  path = hostPath(found.hostName);
  if (stat(path.c_str(), &st) != 0) return dosError(errno);
  return 0;
}

uint16_t DosFiles::getAttributes(std::string_view name, uint16_t& attributes) {
  std::string path;
  struct stat st;
  if (uint16_t error = existingFile(name, path, st)) return error;
  // This assignment has to come first, as the other bits are added to it. On an error above, the
  // caller's value is left unchanged.
  attributes = readHiddenSystem(path);
  if (isReadOnly(st)) attributes |= kReadOnly;
  if (S_ISDIR(st.st_mode)) attributes |= kDirectory;
  return 0;
}

uint16_t DosFiles::setAttributes(std::string_view name, uint16_t attributes) {
  std::string path;
  struct stat st;
  const uint16_t error = existingFile(name, path, st);
  // A link that leads nowhere or out of the directory is refused, not "not found".
  if (!path.empty() && !staysInside(path)) return kAccessDenied;
  if (error) return error;
  // Archive is accepted and not kept; the bits a file cannot take are refused.
  if (attributes & ~(kReadOnly | kHidden | kSystem | kArchive)) return kAccessDenied;
  if (!S_ISREG(st.st_mode)) return kAccessDenied;
  // Stands after all refusals, so only a change that would really be tried is counted.
  if (faultHere()) return kAccessDenied;
  return applyAttributes(path, st, attributes);
}

uint16_t DosFiles::deleteFile(std::string_view name) {
  std::string path;
  struct stat st;
  const uint16_t error = existingFile(name, path, st);
  // A link is a name in this directory: deleting it leaves its target alone.
  struct stat link;
  const bool isLink = !path.empty() && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
  // A link whose target is gone comes with an error from stat but can still be deleted. Past this
  // line a name that is no link has a valid `st`, which the next test needs.
  if (error && !isLink) return error;
  if (!isLink && (!S_ISREG(st.st_mode) || isReadOnly(st))) return kAccessDenied;
  if (faultHere()) return kAccessDenied;
  if (isLink) return ::unlink(path.c_str()) == 0 ? 0 : dosError(errno);
  return ::unlink(path.c_str()) == 0 ? 0 : dosError(errno);
}

// The file keeps its attributes, as they belong to it and not to its name. The new host name is
// written in upper case, whatever the spelling of the old one.
uint16_t DosFiles::renameFile(std::string_view oldName, std::string_view newName) {
  auto from = canonicalName(oldName);
  auto to = canonicalName(newName);
  if (!from || !to) return kPathNotFound;
  if (deviceNamed(*from) != Device::None || deviceNamed(*to) != Device::None) return kAccessDenied;
  Found source = find(*from);
  if (source.error) return source.error;
  if (source.hostName.empty()) return kFileNotFound;
  Found target = find(*to);
  if (target.error) return target.error;
  // The host's rename would silently replace an existing file, so the target must be ruled out
  // first. The search ignores case and finds the source too: renaming A.TXT to a.txt is refused.
  if (!target.hostName.empty()) return kAccessDenied;
  if (faultHere()) return kAccessDenied;
  if (::rename(hostPath(source.hostName).c_str(), hostPath(cp437ToUtf8(*to)).c_str()) != 0)
    return dosError(errno);
  return 0;
}

}  // namespace tarvo::platform
