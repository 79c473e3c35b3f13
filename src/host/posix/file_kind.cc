// What stands at a name, in words for a message.
#include "host/posix/file_kind.h"

#include <sys/stat.h>

namespace host {

const char* FileKind(mode_t type) {
  if (S_ISDIR(type)) return "a folder";
  if (S_ISFIFO(type)) return "a named pipe";
  if (S_ISSOCK(type)) return "a socket";
  if (S_ISCHR(type)) return "a character device";
  if (S_ISBLK(type)) return "a block device";
  if (S_ISLNK(type)) return "a symbolic link";
  return "a file of several links";
}

}  // namespace host
