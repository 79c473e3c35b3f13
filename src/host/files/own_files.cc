// Writing without following planted links, and the table of the redirect files this process
// made.
#include "host/files/own_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "host/cp437.h"
#include "host/dos_error.h"
#include "host/host.h"
#include "host/posix/file_kind.h"
#include "host/text.h"

namespace host {
namespace {

constexpr int kAttempts = 16;  // a name replaced again and again between our calls

[[noreturn]] void RaiseFor(int error, const HostPath& where) {
  throw DosError(DosErrorFromErrno(error, !where.parent_found));
}

void Blocking(int fd) {
  const int status = fcntl(fd, F_GETFL);
  if (status != -1) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
}

// An existing plain file of one link that is this user's, opened for appending without
// following a link; none when the name must be made afresh (missing, a link, a file of several
// links or of another user).
UniqueFd OpenExisting(const HostPath& where, std::string_view dos_path) {
  for (;;) {
    UniqueFd fd(
        ::open(where.path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd) {
      if (errno == EINTR) continue;
      if (errno == ENOENT || errno == ELOOP) return {};
      if (errno == EISDIR || errno == ENXIO || errno == EWOULDBLOCK) {
        struct stat st {};
        if (::lstat(where.path.c_str(), &st) == 0) {
          throw HostFailure{NotAPlainFile(dos_path, where, st.st_mode)};
        }
      }
      RaiseFor(errno, where);
    }
    struct stat st {};
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
      throw HostFailure{NotAPlainFile(dos_path, where, st.st_mode)};
    // A file of several links, or one another user left there, is not ours to write into.
    if (st.st_nlink != 1 || st.st_uid != geteuid()) return {};
    Blocking(fd.get());
    return fd;
  }
}

struct Record {
  std::array<char, PATH_MAX> path{};
  int fd = -1;
  dev_t folder_device = 0;  // the folder the file was made in, when it could be looked at
  ino_t folder_inode = 0;
  unsigned long added = 0;  // the order of the records, so that a full table drops its oldest
  bool noted = false;       // its name reached it at NoteNames
};

std::array<Record, 8> records;
unsigned long records_added = 0;

Record* Find(const std::string& host_path) {
  for (Record& record : records) {
    if (record.fd >= 0 && host_path == record.path.data()) return &record;
  }
  return nullptr;
}

// True when the name still is the file the record holds open. Async-signal-safe.
bool StillNamed(const Record& record) {
  struct stat named {};
  struct stat held {};
  return ::lstat(record.path.data(), &named) == 0 && fstat(record.fd, &held) == 0 &&
         named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

// The folder that holds `path` (everything before its last '/'). Async-signal-safe.
bool FolderOf(const char* path, struct stat& folder) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return false;
  char parent[PATH_MAX] = "/";
  const auto length = static_cast<std::size_t>(slash - path);
  if (length >= sizeof parent) return false;
  if (length > 0) {
    std::memcpy(parent, path, length);
    parent[length] = '\0';
  }
  return ::stat(parent, &folder) == 0;
}

// Where the held file is named now when its folder was moved or renamed with it inside (C:'s
// folder moved while a screen waited): the same name in the same folder, by another path.
// A file renamed, or moved on its own, is left where it is. Async-signal-safe.
bool MovedWithItsFolder(const Record& record, char (&now)[PATH_MAX]) {
  if (record.folder_inode == 0) return false;
  char self[32] = "/proc/self/fd/";
  char digits[16];
  int count = 0;
  for (int fd = record.fd; count < 16 && (fd > 0 || count == 0); fd /= 10)
    digits[count++] = static_cast<char>('0' + fd % 10);
  std::size_t at = std::strlen(self);
  while (count > 0) self[at++] = digits[--count];
  self[at] = '\0';
  const ssize_t length = ::readlink(self, now, sizeof now - 1);
  if (length <= 0 || now[0] != '/') return false;
  now[length] = '\0';
  const char* name = std::strrchr(now, '/');
  const char* recorded = std::strrchr(record.path.data(), '/');
  if (recorded == nullptr || std::strcmp(name, recorded) != 0) return false;
  struct stat named {};
  struct stat held {};
  struct stat folder {};
  return ::lstat(now, &named) == 0 && fstat(record.fd, &held) == 0 && named.st_dev == held.st_dev &&
         named.st_ino == held.st_ino && FolderOf(now, folder) &&
         folder.st_dev == record.folder_device && folder.st_ino == record.folder_inode;
}

void Drop(Record& record, bool remove_name) {
  char moved[PATH_MAX];
  if (remove_name && StillNamed(record))
    ::unlink(record.path.data());
  else if (remove_name && MovedWithItsFolder(record, moved))
    ::unlink(moved);
  ::close(record.fd);
  record.fd = -1;
  record.path[0] = '\0';
  record.noted = false;
}

}  // namespace

std::string NamedWithDrive(std::string_view dos_path, const HostPath& where) {
  std::string named = Cp437ToUtf8(dos_path);
  if (named.size() < 2 || named[1] != ':')
    named = std::string{LowerAscii(where.drive), ':'} + named;
  return named;
}

std::string NotAPlainFile(std::string_view dos_path, const HostPath& where, mode_t type) {
  return "TALLYGAP will not use " + PrintableValue(NamedWithDrive(dos_path, where)) + ": " +
         PrintableValue(where.path) + " is " + FileKind(type) + ", not a plain file";
}

void RequirePlainFile(int fd, const HostPath& where, std::string_view dos_path) {
  struct stat st {};
  if (fstat(fd, &st) != 0) RaiseFor(errno, where);
  if (!S_ISREG(st.st_mode) || st.st_nlink != 1) {
    throw HostFailure{NotAPlainFile(dos_path, where, st.st_mode)};
  }
}

UniqueFd OpenForWriting(const HostPath& where, std::string_view dos_path, WriteOpen how,
                        mode_t mode) {
  const char* path = where.path.c_str();
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (how == WriteOpen::kAppend) {
      if (UniqueFd fd = OpenExisting(where, dos_path)) return fd;
    }
    UniqueFd fd(::open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode));
    if (fd) return fd;
    if (errno == EINTR) continue;
    if (errno != EEXIST) RaiseFor(errno, where);
    // Something stands at the name: a plain file or a link is removed (a link only ever as
    // itself, never what it points to); anything else is not ours to remove.
    struct stat st {};
    if (::lstat(path, &st) != 0) {
      if (errno == ENOENT) continue;
      RaiseFor(errno, where);
    }
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
      throw HostFailure{NotAPlainFile(dos_path, where, st.st_mode)};
    }
    // A read-only file stays refused, as it would be when emptied in place.
    if (S_ISREG(st.st_mode)) {
      const UniqueFd check(::open(path, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
      if (!check && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        RaiseFor(errno, where);
      }
    }
    if (::unlink(path) != 0 && errno != ENOENT) RaiseFor(errno, where);
  }
  throw DosError(kPathFileAccessError);
}

namespace own_files {

void Add(const std::string& host_path, int fd) {
  if (Record* old = Find(host_path)) Drop(*old, false);
  if (host_path.size() >= PATH_MAX) return;
  Record* slot = &records[0];
  for (Record& record : records) {
    if (record.fd < 0) {
      slot = &record;
      break;
    }
    if (record.added < slot->added) slot = &record;
  }
  // The program keeps a few scratch files at a time; a table full of others' redirections
  // (a test, tallygap-host) forgets the oldest.
  if (slot->fd >= 0) Drop(*slot, false);
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return;
  std::memcpy(slot->path.data(), host_path.c_str(), host_path.size() + 1);
  slot->fd = copy;
  struct stat folder {};
  const bool known = FolderOf(host_path.c_str(), folder);
  slot->folder_device = known ? folder.st_dev : 0;
  slot->folder_inode = known ? folder.st_ino : 0;
  slot->added = ++records_added;
}

UniqueFd Reopen(const std::string& host_path) {
  const Record* record = Find(host_path);
  if (record == nullptr) return {};
  // A description of its own, so that its position is its own; the file may have lost its
  // name meanwhile.
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", record->fd);
  UniqueFd fd(::open(self, O_RDONLY | O_CLOEXEC));
  if (!fd) {
    fd.reset(fcntl(record->fd, F_DUPFD_CLOEXEC, 0));
    if (fd) lseek(fd.get(), 0, SEEK_SET);
  }
  return fd;
}

bool Has(const std::string& host_path) {
  return Find(host_path) != nullptr;
}

bool Remove(const std::string& host_path) {
  Record* record = Find(host_path);
  if (record == nullptr) return false;
  Drop(*record, true);
  return true;
}

void RemoveAll() {
  for (Record& record : records) {
    if (record.fd >= 0) Drop(record, true);
  }
}

void NoteNames() {
  for (Record& record : records) record.noted = record.fd >= 0 && StillNamed(record);
}

void ForgetRemoved() {
  for (Record& record : records) {
    if (!record.noted) continue;
    record.noted = false;
    struct stat named {};
    if (::lstat(record.path.data(), &named) != 0 && errno == ENOENT) Drop(record, false);
  }
}

}  // namespace own_files

}  // namespace host
