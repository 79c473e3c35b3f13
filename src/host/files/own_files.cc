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
// following a link; -1 when the name must be made afresh (missing, a link, a file of several
// links or of another user).
int OpenExisting(const HostPath& where, std::string_view dos_path) {
  for (;;) {
    const int fd =
        ::open(where.path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      if (errno == EINTR) continue;
      if (errno == ENOENT || errno == ELOOP) return -1;
      if (errno == EISDIR || errno == ENXIO || errno == EWOULDBLOCK) {
        struct stat st {};
        if (::lstat(where.path.c_str(), &st) == 0) {
          throw HostFailure{NotAPlainFile(dos_path, where, st.st_mode)};
        }
      }
      RaiseFor(errno, where);
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      throw HostFailure{NotAPlainFile(dos_path, where, st.st_mode)};
    }
    // A file of several links, or one another user left there, is not ours to write into.
    if (st.st_nlink != 1 || st.st_uid != geteuid()) {
      ::close(fd);
      return -1;
    }
    Blocking(fd);
    return fd;
  }
}

struct Record {
  std::array<char, PATH_MAX> path{};
  int fd = -1;
  unsigned long added = 0;  // the order of the records, so that a full table drops its oldest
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

void Drop(Record& record, bool remove_name) {
  if (remove_name && StillNamed(record)) ::unlink(record.path.data());
  ::close(record.fd);
  record.fd = -1;
  record.path[0] = '\0';
}

}  // namespace

std::string NotAPlainFile(std::string_view dos_path, const HostPath& where, mode_t type) {
  // A path without its drive ("\tallygap.log") is named with the drive it was found on.
  std::string named = Cp437ToUtf8(dos_path);
  if (named.size() < 2 || named[1] != ':')
    named = std::string{LowerAscii(where.drive), ':'} + named;
  return "TALLYGAP will not use " + PrintableValue(named) + ": " + PrintableValue(where.path) +
         " is " + FileKind(type) + ", not a plain file";
}

void RequirePlainFile(int fd, const HostPath& where, std::string_view dos_path) {
  struct stat st {};
  if (fstat(fd, &st) != 0) RaiseFor(errno, where);
  if (!S_ISREG(st.st_mode) || st.st_nlink != 1) {
    throw HostFailure{NotAPlainFile(dos_path, where, st.st_mode)};
  }
}

int OpenForWriting(const HostPath& where, std::string_view dos_path, WriteOpen how, mode_t mode) {
  const char* path = where.path.c_str();
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (how == WriteOpen::kAppend) {
      if (const int fd = OpenExisting(where, dos_path); fd >= 0) return fd;
    }
    const int fd =
        ::open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
    if (fd >= 0) return fd;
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
      const int check = ::open(path, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
      if (check < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        RaiseFor(errno, where);
      }
      if (check >= 0) ::close(check);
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
  slot->added = ++records_added;
}

int Reopen(const std::string& host_path) {
  const Record* record = Find(host_path);
  if (record == nullptr) return -1;
  // A description of its own, so that its position is its own; the file may have lost its
  // name meanwhile.
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", record->fd);
  int fd = ::open(self, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    fd = fcntl(record->fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return -1;
    lseek(fd, 0, SEEK_SET);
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

}  // namespace own_files

}  // namespace host
