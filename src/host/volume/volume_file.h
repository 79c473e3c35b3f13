// The disk image or block device a volume is read from, read-only: every read a pread checked
// against the file's size, so that nothing reads past it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "host/posix/unique_fd.h"

namespace host {

/// The refusal of a file that holds no readable volume; what() names the cause.
struct VolumeError : std::exception {
  explicit VolumeError(std::string text, bool cut = false)
      : reason(std::move(text)), cut_short(cut) {}
  const char* what() const noexcept override { return reason.c_str(); }
  std::string reason;
  /// A boot sector that describes a volume larger than the file: an image cut short.
  bool cut_short = false;
};

class VolumeFile {
 public:
  VolumeFile() = default;
  /// Opens a regular file or a block device for reading (O_RDONLY, O_CLOEXEC, O_NOCTTY) and
  /// takes its size. Throws VolumeError.
  explicit VolumeFile(const std::string& path);

  int fd() const { return fd_.get(); }
  std::uint64_t size() const { return size_; }
  /// Reads `size` bytes at `offset`; false when they do not all lie inside the file or cannot
  /// be read.
  bool ReadAt(std::uint64_t offset, void* into, std::size_t size) const;

 private:
  UniqueFd fd_;
  std::uint64_t size_ = 0;
};

/// Little-endian fields of stored structures.
inline std::uint32_t Le16(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}
inline std::uint32_t Le32(const unsigned char* p) {
  return Le16(p) | Le16(p + 2) << 16;
}
inline std::uint64_t Le64(const unsigned char* p) {
  return std::uint64_t{Le32(p)} | std::uint64_t{Le32(p + 4)} << 32;
}

}  // namespace host
