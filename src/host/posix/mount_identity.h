// Which mount an open folder lies on: statx's mount id where the kernel gives one, the device
// where it does not; with the inode and the time the walk keeps of every folder it enters.
#pragma once

#include <sys/types.h>

#include <cstdint>

namespace host {

struct FolderIdentity {
  dev_t device = 0;
  std::uint64_t mount = 0;  // statx's mount id; 0 where the kernel gives none
  ino_t inode = 0;
  std::int64_t mtime = 0;  // the modification time, whole seconds
};

/// One statx of the folder open at `fd`, in place of an fstat (an fstat where the system has
/// no statx); false, with errno set, when it fails.
bool IdentifyFolder(int fd, FolderIdentity& identity);

/// True when both lie on one mount: the same device, and the same mount id where both have
/// one. A bind mount of a folder of the same file system is another mount.
bool OnSameMount(const FolderIdentity& a, const FolderIdentity& b);

}  // namespace host
