// Files on Linux seen as DOS files: line reading with CR LF or LF line ends, buffered writing,
// appending over an end-of-file mark, and the numbered errors of the platform.
#include "host/real_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "host/dos_error.h"
#include "host/signals.h"

namespace host {

int DosErrorFromErrno(int error_number, bool parent_missing) {
  switch (error_number) {
    case ENOENT: return parent_missing ? kPathNotFound : kFileNotFound;
    case ENOTDIR: return parent_missing ? kPathNotFound : kPathFileAccessError;
    case EACCES:
    case EPERM:
    case EROFS: return kPermissionDenied;
    case ENOSPC:
    case EDQUOT: return kDiskFull;
    case EIO: return kDeviceIoError;
    case EMFILE:
    case ENFILE: return kTooManyFiles;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ: return kBadFileName;
    default: return kPathFileAccessError;
  }
}

namespace {

constexpr std::size_t kReadBuffer = std::size_t{1} << 20;
constexpr std::size_t kWriteBuffer = std::size_t{1} << 16;
constexpr char kEndOfFileMark = 26;

[[noreturn]] void RaiseErrno(bool parent_missing = false) {
  throw DosError(DosErrorFromErrno(errno, parent_missing));
}

// Reads through one big buffer; a line is a view into it, so reading a million lines does
// no heap work per line. A line longer than the buffer grows it.
class FileLineReader : public LineReader {
 public:
  explicit FileLineReader(int fd) : fd_(fd), capacity_(kReadBuffer), data_(new char[capacity_]) {}
  ~FileLineReader() override { ::close(fd_); }
  FileLineReader(const FileLineReader&) = delete;
  FileLineReader& operator=(const FileLineReader&) = delete;

  // Reads ahead without moving what the last line's view shows.
  bool AtEnd() override {
    if (begin_ < end_) return false;
    if (at_eof_) return true;
    if (end_ == capacity_) {
      spare_ = std::move(data_);
      data_.reset(new char[capacity_]);
      begin_ = end_ = 0;
    }
    return !ReadMore();
  }

  // A signal ends the reading at the next line, or within the next megabyte of a long one, so
  // every loop over lines ends soon after it.
  std::string_view ReadLine() override {
    spare_.reset();
    for (;;) {
      if (const int signal = PendingSignal()) throw Interrupted{signal};
      const char* start = data_.get() + begin_;
      const void* found = std::memchr(start, '\n', end_ - begin_);
      if (found != nullptr) {
        const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(found) - start);
        begin_ += length + 1;
        return WithoutCr(std::string_view(start, length));
      }
      if (!Fill()) break;
    }
    if (begin_ == end_) throw DosError(kInputPastEnd);
    std::string_view last(data_.get() + begin_, end_ - begin_);
    begin_ = end_;
    return WithoutCr(last);
  }

  std::int64_t Length() override {
    struct stat st {};
    if (fstat(fd_, &st) != 0) RaiseErrno();
    return st.st_size;
  }

 private:
  static std::string_view WithoutCr(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }

  // Moves the unread bytes to the front and reads more after them; false at the end of the
  // file.
  bool Fill() {
    if (at_eof_) return false;
    const std::size_t unread = end_ - begin_;
    if (begin_ > 0) std::memmove(data_.get(), data_.get() + begin_, unread);
    begin_ = 0;
    end_ = unread;
    if (end_ == capacity_) Grow();
    return ReadMore();
  }

  // Reads after the bytes held (there is room); false at the end of the file.
  bool ReadMore() {
    for (;;) {
      const ssize_t got = ::read(fd_, data_.get() + end_, capacity_ - end_);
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

  int fd_;
  std::size_t capacity_;
  std::unique_ptr<char[]> data_;
  std::unique_ptr<char[]> spare_;  // the buffer the last line lies in, after AtEnd replaced it
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool at_eof_ = false;
};

// A file that exists only as text, such as the answer for a missing CONFIG.SYS.
class TextLineReader : public LineReader {
 public:
  explicit TextLineReader(std::string text) : text_(std::move(text)) {}
  bool AtEnd() override { return at_ >= text_.size(); }
  std::string_view ReadLine() override {
    if (AtEnd()) throw DosError(kInputPastEnd);
    std::size_t end = text_.find('\n', at_);
    if (end == std::string::npos) end = text_.size();
    std::string_view line(text_.data() + at_, end - at_);
    at_ = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }
  std::int64_t Length() override { return static_cast<std::int64_t>(text_.size()); }

 private:
  std::string text_;
  std::size_t at_ = 0;
};

// "c:\config.sys", "\CONFIG.SYS" and "config.sys" all name CONFIG.SYS in C:'s root while C:
// is the current drive.
bool NamesConfigSys(std::string_view path, char current) {
  std::string upper(path);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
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
int OpenFile(const HostPath& where, int flags) {
  for (;;) {
    const int fd = ::open(where.path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd >= 0) {
      const int status = fcntl(fd, F_GETFL);
      if (status != -1) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
      return fd;
    }
    if (errno != EINTR) RaiseErrno(!where.parent_found);
  }
}

// A directory opens for reading on Linux; DOS refuses it.
void RefuseDirectory(int fd) {
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw DosError(kPathFileAccessError);
  }
}

void WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd, bytes, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      RaiseErrno();
    }
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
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

FileWriter::FileWriter(int fd) : fd_(fd) { buffer_.reserve(kWriteBuffer); }

FileWriter::~FileWriter() {
  if (fd_ < 0) return;
  try {
    Flush();
  } catch (const DosError&) {
  }
  ::close(fd_);
}

void FileWriter::Write(std::string_view bytes) {
  if (fd_ < 0) return;
  if (buffer_.size() + bytes.size() > kWriteBuffer) Flush();
  if (bytes.size() >= kWriteBuffer) {
    WriteAll(fd_, bytes.data(), bytes.size());
  } else {
    buffer_ += bytes;
  }
}

void FileWriter::Flush() {
  if (fd_ < 0 || buffer_.empty()) return;
  std::string pending;
  pending.swap(buffer_);
  buffer_.reserve(kWriteBuffer);
  WriteAll(fd_, pending.data(), pending.size());
}

void FileWriter::Close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  try {
    Flush();
  } catch (const DosError&) {
    fd_ = -1;
    ::close(fd);
    throw;
  }
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) RaiseErrno();
}

HostPath RealFiles::ResolveOnDrive(std::string_view path) const {
  HostPath where = Resolve(drives_, path);
  if (!where.drive_found) throw DosError(kPathNotFound);
  return where;
}

namespace {

// The bytes of a file on a FAT volume drive; a missing one cannot be created there.
std::string ReadVolumeFile(const HostPath& where, bool create_missing) {
  if (!where.found && create_missing && where.parent_found) throw DosError(kPermissionDenied);
  if (!where.found) throw DosError(where.parent_found ? kFileNotFound : kPathNotFound);
  if (where.entry.IsDirectory()) throw DosError(kPathFileAccessError);
  std::string bytes;
  if (!where.volume->ReadFile(where.entry, bytes)) throw DosError(kDeviceIoError);
  return bytes;
}

}  // namespace

// Nothing is ever written to a FAT volume drive: it is a write-protected disk.
HostPath RealFiles::ResolveForWriting(std::string_view path) const {
  HostPath where = ResolveOnDrive(path);
  if (where.volume != nullptr) throw DosError(kPermissionDenied);
  return where;
}

std::unique_ptr<LineReader> RealFiles::OpenLines(std::string_view path) const {
  const HostPath where = ResolveOnDrive(path);
  if (where.volume != nullptr)
    return std::make_unique<TextLineReader>(ReadVolumeFile(where, false));
  if (!where.found && NamesConfigSys(path, drives_.current())) {
    return std::make_unique<TextLineReader>(ConfigSysAnswer(drives_));
  }
  const int fd = OpenFile(where, O_RDONLY);
  RefuseDirectory(fd);
  return std::make_unique<FileLineReader>(fd);
}

std::string RealFiles::ReadBytes(std::string_view path) const {
  const HostPath where = ResolveOnDrive(path);
  if (where.volume != nullptr) return ReadVolumeFile(where, true);
  const int fd = OpenFile(where, O_RDONLY | O_CREAT);
  RefuseDirectory(fd);
  std::string bytes;
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got > 0) {
      bytes.append(chunk, static_cast<std::size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      const int error = errno;
      ::close(fd);
      throw DosError(DosErrorFromErrno(error));
    }
  }
  ::close(fd);
  return bytes;
}

std::unique_ptr<FileWriter> RealFiles::Create(std::string_view path) const {
  return std::make_unique<FileWriter>(
      OpenFile(ResolveForWriting(path), O_WRONLY | O_CREAT | O_TRUNC));
}

std::unique_ptr<FileWriter> RealFiles::Append(std::string_view path) const {
  auto writer = std::make_unique<FileWriter>(OpenFile(ResolveForWriting(path), O_RDWR | O_CREAT));
  SeekPastText(writer->fd());
  return writer;
}

void RealFiles::Delete(std::string_view path) const {
  const HostPath where = ResolveForWriting(path);
  if (::unlink(where.path.c_str()) != 0) RaiseErrno(!where.parent_found);
}

bool RealFiles::Exists(std::string_view path) const {
  const HostPath where = Resolve(drives_, path);
  if (where.volume != nullptr) return where.found && !where.entry.IsDirectory();
  struct stat st {};
  return where.drive_found && ::stat(where.path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace host
