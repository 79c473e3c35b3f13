// Files on Linux seen as DOS files: line reading with CR LF or LF line ends, buffered writing,
// appending over an end-of-file mark, and the numbered errors of the platform.
#include "host/files/real_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/cp437.h"
#include "host/dos_error.h"
#include "host/files/own_files.h"
#include "host/posix/signals.h"
#include "host/posix/unique_fd.h"
#include "host/posix/write_all.h"
#include "host/text.h"
#include "host/text_line_reader.h"

namespace host {

namespace {

constexpr std::size_t kReadBuffer = std::size_t{1} << 20;
constexpr std::size_t kWriteBuffer = std::size_t{1} << 16;
constexpr char kEndOfFileMark = 26;
constexpr mode_t kSharedMode = 0666;   // the log, as any new DOS file: less the umask
constexpr mode_t kPrivateMode = 0600;  // a command's output may hold the whole environment

[[noreturn]] void RaiseErrno(bool parent_missing = false) {
  throw DosError(DosErrorFromErrno(errno, parent_missing));
}

// Reads through one big buffer; a line is a view into it, so reading a million lines does
// no heap work per line. The buffer's whole lines are held for the inline ReadLine a few
// hundred at a time. A line longer than the buffer grows it.
class FileLineReader : public LineReader {
 public:
  explicit FileLineReader(UniqueFd fd)
      : fd_(std::move(fd)), capacity_(kReadBuffer), data_(new char[capacity_]) {
    WatchSignals(InterruptFlag());
    MoveTo(data_.get());
  }
  FileLineReader(const FileLineReader&) = delete;
  FileLineReader& operator=(const FileLineReader&) = delete;

  std::int64_t Length() override {
    struct stat st {};
    if (fstat(fd_.get(), &st) != 0) RaiseErrno();
    return st.st_size;
  }

 private:
  std::size_t begin() const { return static_cast<std::size_t>(next() - data_.get()); }

  // Reads ahead without moving what the last line's view shows.
  bool AtEndBeyondHeld() override {
    if (begin() < end_) return false;
    if (at_eof_) return true;
    if (end_ == capacity_) {
      spare_ = std::move(data_);
      data_.reset(new char[capacity_]);
      end_ = 0;
      MoveTo(data_.get());
    }
    return !ReadMore();
  }

  // A signal ends the reading at the next line, or within the next megabyte of a long one, so
  // every loop over lines ends soon after it. The buffer replaced by AtEnd (where the last
  // line lay) goes here, at the next line that is not held.
  std::string_view ReadLineBeyondHeld() override {
    if (const int signal = MarkedSignal()) throw Interrupted{signal};
    spare_.reset();
    while (!HoldLines(next(), data_.get() + end_)) {
      if (!Fill()) return LastLine();
      if (const int signal = MarkedSignal()) throw Interrupted{signal};
    }
    return ReadLine();
  }

  // The line without a line end at the end of the file.
  std::string_view LastLine() {
    if (begin() == end_) throw DosError(kInputPastEnd);
    const std::string_view last(next(), end_ - begin());
    MoveTo(data_.get() + end_);
    return WithoutCr(last);
  }

  // Moves the unread bytes, which hold no whole line, to the front and reads more after them;
  // false at the end of the file.
  bool Fill() {
    if (at_eof_) return false;
    const std::size_t unread = end_ - begin();
    if (begin() > 0) std::memmove(data_.get(), next(), unread);
    end_ = unread;
    if (end_ == capacity_) Grow();
    MoveTo(data_.get());
    return ReadMore();
  }

  // Reads after the bytes held (there is room); false at the end of the file.
  bool ReadMore() {
    for (;;) {
      const ssize_t got = ::read(fd_.get(), data_.get() + end_, capacity_ - end_);
      if (got > 0) {
        end_ += static_cast<std::size_t>(got);
        return true;
      }
      if (got == 0) {
        at_eof_ = true;
        return false;
      }
      if (errno != EINTR) RaiseErrno();
    }
  }

  void Grow() {
    std::unique_ptr<char[]> bigger(new char[capacity_ * 2]);
    std::memcpy(bigger.get(), data_.get(), end_);
    data_ = std::move(bigger);
    capacity_ *= 2;
  }

  UniqueFd fd_;
  std::size_t capacity_;
  std::unique_ptr<char[]> data_;
  std::unique_ptr<char[]> spare_;  // the buffer the last line lies in, after AtEnd replaced it
  std::size_t end_ = 0;
  bool at_eof_ = false;
};

// "c:\config.sys", "\CONFIG.SYS" and "config.sys" all name CONFIG.SYS in C:'s root while C:
// is the current drive.
bool NamesConfigSys(std::string_view path, char current) {
  std::string upper(path);
  for (char& c : upper) c = UpperAscii(c);
  const std::string drive = std::string(1, current) + ":";
  if (upper.rfind(drive, 0) == 0) {
    upper.erase(0, 2);
  } else if (upper.size() >= 2 && upper[1] == ':') {
    return false;
  }
  if (!upper.empty() && upper[0] == '\\') upper.erase(0, 1);
  return upper == "CONFIG.SYS";
}

// Opened without waiting: a named pipe in place of the file would otherwise hold the run
// until something opened its other end (to write, it is refused; to read, it is empty). The
// descriptor then blocks as usual.
UniqueFd OpenFile(const HostPath& where, int flags) {
  for (;;) {
    UniqueFd fd(::open(where.path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, kSharedMode));
    if (fd) {
      const int status = fcntl(fd.get(), F_GETFL);
      if (status != -1) fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK);
      return fd;
    }
    if (errno != EINTR) RaiseErrno(!where.parent_found);
  }
}

// A directory opens for reading on Linux; DOS refuses it.
void RefuseDirectory(const UniqueFd& fd) {
  struct stat st {};
  if (fstat(fd.get(), &st) == 0 && S_ISDIR(st.st_mode)) throw DosError(kPathFileAccessError);
}

void WriteAllOrRaise(int fd, const char* bytes, std::size_t size) {
  if (!WriteAll(fd, std::string_view(bytes, size))) RaiseErrno();
}

// Places the file position at the first end-of-file mark within the last 128 bytes, cutting
// the file there, or at the end.
void SeekPastText(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) RaiseErrno();
  const off_t tail = std::min<off_t>(st.st_size, 128);
  char last[128];
  const ssize_t got = pread(fd, last, static_cast<std::size_t>(tail), st.st_size - tail);
  if (got < 0) RaiseErrno();
  off_t position = st.st_size;
  if (const void* mark = std::memchr(last, kEndOfFileMark, static_cast<std::size_t>(got))) {
    position = st.st_size - tail + (static_cast<const char*>(mark) - last);
    if (ftruncate(fd, position) != 0) RaiseErrno();
  }
  if (lseek(fd, position, SEEK_SET) < 0) RaiseErrno();
}

}  // namespace

FileWriter::FileWriter(UniqueFd fd) : fd_(std::move(fd)) {
  buffer_.reserve(kWriteBuffer);
}

FileWriter::~FileWriter() {
  if (!fd_) return;
  try {
    Flush();
  } catch (const DosError&) {
  }
}

void FileWriter::Write(std::string_view bytes) {
  if (!fd_) return;
  if (buffer_.size() + bytes.size() > kWriteBuffer) Flush();
  if (bytes.size() >= kWriteBuffer) {
    WriteAllOrRaise(fd_.get(), bytes.data(), bytes.size());
  } else {
    buffer_ += bytes;
  }
}

void FileWriter::Flush() {
  if (!fd_ || buffer_.empty()) return;
  std::string pending;
  pending.swap(buffer_);
  buffer_.reserve(kWriteBuffer);
  WriteAllOrRaise(fd_.get(), pending.data(), pending.size());
}

void FileWriter::Close() {
  if (!fd_) return;
  try {
    Flush();
  } catch (const DosError&) {
    fd_.reset();
    throw;
  }
  // Closed here, not by the holder: a failing close is reported.
  if (::close(fd_.release()) != 0 && errno != EINTR) RaiseErrno();
}

HostPath RealFiles::ResolveOnDrive(std::string_view path) const {
  HostPath where = Resolve(drives_, path);
  if (!where.drive_found) throw DosError(kPathNotFound);
  return where;
}

namespace {

// The bytes of a file on a volume drive; a missing one cannot be created there.
std::string ReadVolumeFile(const HostPath& where, bool create_missing) {
  if (!where.found && create_missing && where.parent_found) throw DosError(kPermissionDenied);
  if (!where.found) throw DosError(where.parent_found ? kFileNotFound : kPathNotFound);
  const VolumePlace& place = *where.volume;
  if (place.IsDirectory()) throw DosError(kPathFileAccessError);
  std::string bytes;
  const bool read = place.fat != nullptr ? place.fat->ReadFile(place.fat_entry, bytes)
                                         : place.exfat->ReadFile(place.exfat_entry, bytes);
  if (!read) throw DosError(kDeviceIoError);
  return bytes;
}

}  // namespace

// Nothing is ever written to a volume drive: it is a write-protected disk.
HostPath RealFiles::ResolveForWriting(std::string_view path) const {
  HostPath where = ResolveOnDrive(path);
  if (where.volume) throw DosError(kPermissionDenied);
  return where;
}

std::unique_ptr<LineReader> RealFiles::OpenLines(std::string_view path) const {
  const HostPath where = ResolveOnDrive(path);
  if (where.volume)
    return std::make_unique<TextLineReader>(TextLineReader::Held{ReadVolumeFile(where, false)});
  if (!where.found && NamesConfigSys(path, drives_.current())) {
    return std::make_unique<TextLineReader>(TextLineReader::Held{ConfigSysAnswer(drives_)});
  }
  if (UniqueFd own = own_files::Reopen(where.path)) {
    return std::make_unique<FileLineReader>(std::move(own));
  }
  UniqueFd fd = OpenFile(where, O_RDONLY);
  RefuseDirectory(fd);
  return std::make_unique<FileLineReader>(std::move(fd));
}

std::string RealFiles::ReadBytes(std::string_view path) const {
  const HostPath where = ResolveOnDrive(path);
  if (where.volume) return ReadVolumeFile(where, true);
  UniqueFd fd = own_files::Reopen(where.path);
  if (!fd) {
    try {
      fd = OpenFile(where, O_RDONLY);
    } catch (const DosError& error) {
      if (error.number != kFileNotFound) throw;
      // A missing file is created empty; a dangling link stays as it is and reads as empty,
      // so its target is never created.
      const UniqueFd created(::open(
          where.path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kSharedMode));
      if (!created && errno != EEXIST) RaiseErrno(!where.parent_found);
      return {};
    }
  }
  RefuseDirectory(fd);
  std::string bytes;
  char chunk[65536];
  for (;;) {
    if (const int signal = PendingSignal()) throw Interrupted{signal};
    const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
    if (got > 0) {
      bytes.append(chunk, static_cast<std::size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      RaiseErrno();
    }
  }
  return bytes;
}

UniqueFd RealFiles::OpenWritable(const HostPath& where, std::string_view path, WriteOpen how,
                                 mode_t mode) const {
  try {
    return OpenForWriting(where, path, how, mode);
  } catch (const DosError& error) {
    if (where.drive != drives_.current()) throw;
    const std::string& root = drives_.Root(where.drive);
    if (where.path.rfind(root + "/", 0) != 0 ||
        where.path.find('/', root.size() + 1) != std::string::npos) {
      throw;
    }
    const std::string drive = std::string("Drive ") + where.drive + ": ";
    const std::string written =
        " (" + PrintableValue(NamedWithDrive(path, where)) + " cannot be written)";
    struct stat folder {};
    if (error.number == kPathNotFound &&
        (::stat(root.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))) {
      throw HostFailure{drive + "has no folder any more: " + PrintableValue(root) +
                        " was moved or removed while TALLYGAP ran" + written};
    }
    if (error.number != kPermissionDenied ||
        faccessat(AT_FDCWD, root.c_str(), W_OK | X_OK, AT_EACCESS) == 0) {
      throw;
    }
    throw HostFailure{drive + "must be writable: " + PrintableValue(root) +
                      " holds TALLYGAP's scratch files and log" + written};
  }
}

namespace {

// A folder where the program opens a text file of its own (the log) is DOS's path/file access
// error, as it is for reading it: the program's traps know what to do then. What else stands
// there (a link, a pipe) is left to the opening, which replaces or refuses it.
const HostPath& RefuseFolder(const HostPath& where) {
  struct stat st {};
  if (::lstat(where.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    throw DosError(kPathFileAccessError);
  return where;
}

}  // namespace

std::unique_ptr<FileWriter> RealFiles::Create(std::string_view path) const {
  return std::make_unique<FileWriter>(
      OpenWritable(RefuseFolder(ResolveForWriting(path)), path, WriteOpen::kFresh, kSharedMode));
}

std::unique_ptr<FileWriter> RealFiles::Append(std::string_view path) const {
  auto writer = std::make_unique<FileWriter>(
      OpenWritable(RefuseFolder(ResolveForWriting(path)), path, WriteOpen::kAppend, kSharedMode));
  SeekPastText(writer->fd());
  return writer;
}

UniqueFd RealFiles::OpenRedirect(const HostPath& where, std::string_view path, bool append) const {
  UniqueFd fd =
      OpenWritable(where, path, append ? WriteOpen::kAppend : WriteOpen::kFresh, kPrivateMode);
  // A file kept from before is made private too.
  if (fchmod(fd.get(), kPrivateMode) != 0) RaiseErrno();
  own_files::Add(where.path, fd.get());
  return fd;
}

std::unique_ptr<FileWriter> RealFiles::Redirect(std::string_view path, bool append) const {
  auto writer = std::make_unique<FileWriter>(OpenRedirect(ResolveForWriting(path), path, append));
  if (append) SeekPastText(writer->fd());
  return writer;
}

void RealFiles::PrepareRedirect(std::string_view path, bool append) const {
  const HostPath where = ResolveForWriting(path);
  const UniqueFd fd = OpenRedirect(where, path, append);
  if (append) SeekPastText(fd.get());
}

void RealFiles::AdoptRedirect(std::string_view path) const {
  const HostPath where = ResolveOnDrive(path);
  const UniqueFd fd(
      ::open(where.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) {
    struct stat st {};
    if (errno == ELOOP && ::lstat(where.path.c_str(), &st) == 0) {
      throw HostFailure{NotAPlainFile(path, where, st.st_mode)};
    }
    // Gone: the stand-in removed it; reading it then finds it missing.
    own_files::Remove(where.path);
    return;
  }
  RequirePlainFile(fd.get(), where, path);
  own_files::Add(where.path, fd.get());
}

void RealFiles::Delete(std::string_view path) const {
  const HostPath where = ResolveForWriting(path);
  if (own_files::Remove(where.path)) return;
  struct stat st {};
  if (::lstat(where.path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode) &&
      !S_ISDIR(st.st_mode)) {
    throw DosError(kPathFileAccessError);
  }
  if (::unlink(where.path.c_str()) != 0) RaiseErrno(!where.parent_found);
}

bool RealFiles::Exists(std::string_view path) const {
  const HostPath where = Resolve(drives_, path);
  if (where.volume) return where.found && !where.volume->IsDirectory();
  if (!where.drive_found) return false;
  if (own_files::Has(where.path)) return true;
  struct stat st {};
  return ::stat(where.path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace host
