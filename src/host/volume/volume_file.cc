// Opening a volume's file and the reads checked against its size.
#include "host/volume/volume_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/posix/read_exactly.h"

namespace host {

// Opens the file, accepts only regular files and block devices, and fixes the size that ReadAt
// later checks each request against.
VolumeFile::VolumeFile(const std::string& path) {
  fd_.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!fd_) throw VolumeError(std::strerror(errno));
  struct stat info {};
  if (fstat(fd_.get(), &info) != 0) throw VolumeError(std::strerror(errno));
  if (!S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode))
    throw VolumeError("not a regular file or block device");
  // Seeking to the end also measures a block device, whose st_size does not give its capacity.
  const off_t end = lseek(fd_.get(), 0, SEEK_END);
  if (end < 0) throw VolumeError(std::strerror(errno));
  size_ = static_cast<std::uint64_t>(end);
}

bool VolumeFile::ReadAt(std::uint64_t offset, void* into, std::size_t size) const {
  // Subtracting after the first test cannot wrap, whereas `offset + size` could.
  if (offset > size_ || size > size_ - offset) return false;
  return ReadExactly(fd_.get(), offset, into, size);
}

}  // namespace host
