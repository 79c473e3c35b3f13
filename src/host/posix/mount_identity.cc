// A folder's mount, inode and time from one statx.
#include "host/posix/mount_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>

namespace host {

// Fills the identity from statx, or from fstat with mount id 0 where statx is not implemented;
// OnSameMount then compares two such records.
bool IdentifyFolder(int fd, FolderIdentity& identity) {
  struct statx info {};
  if (statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_INO | STATX_MTIME | STATX_MNT_ID,
            &info) == 0) {
    identity.device = makedev(info.stx_dev_major, info.stx_dev_minor);
    // The mask tells which fields the kernel really filled in.
    identity.mount = (info.stx_mask & STATX_MNT_ID) != 0 ? info.stx_mnt_id : 0;
    identity.inode = info.stx_ino;
    identity.mtime = info.stx_mtime.tv_sec;
    return true;
  }
  if (errno != ENOSYS) return false;
  struct stat old {};
  if (fstat(fd, &old) != 0) return false;
  identity = {old.st_dev, 0, old.st_ino, old.st_mtim.tv_sec};
  return true;
}

bool OnSameMount(const FolderIdentity& a, const FolderIdentity& b) {
  // A mount id of 0 means unknown, so the device alone decides: ids 0 and 31 on one device count
  // as the same mount.
  return a.device == b.device && (a.mount == 0 || b.mount == 0 || a.mount == b.mount);
}

}  // namespace host
