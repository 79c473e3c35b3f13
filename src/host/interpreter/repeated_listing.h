// The last DIR listing the interpreter wrote into a file, so that the very same command run
// again at once leaves that file as it is instead of listing the folder again.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/files/drive_table.h"

namespace host {

/// What a file or folder looked like: any change to it, or to its entries' names, changes
/// its size, modification or change time.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  mode_t mode = 0;
  nlink_t links = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  static FileIdentity Of(const struct stat& info);
  bool operator==(const FileIdentity& other) const;
};

/// A listing may be taken again only for the same line under the same DIRCMD, without /S,
/// when the listed folder (and the target itself) and the redirect file are unchanged, the
/// folders were last changed before the first command began (so that a change in the same
/// tick of the clock cannot hide), and the file does not stand in the listed folder (there
/// its own entry would show a new time).
class RepeatedListing {
 public:
  /// Whether running `line` now would write the remembered file again, byte for byte.
  bool Unchanged(std::string_view line, const DriveTable& drives) const;
  /// Before a command runs: forgets the last listing, and notes the listed folder when the
  /// command is a flat DIR into a file (`arguments`: the text after DIR, `redirect`: the file).
  void Begin(std::string_view line, bool dir, std::string_view arguments, std::string_view redirect,
             bool append, const DriveTable& drives);
  /// After the command wrote its whole listing, with no message, into the file open at fd.
  void Written(int fd, const DriveTable& drives);
  void Forget();

 private:
  struct Seen {
    std::string path;  // host path
    FileIdentity identity;
    bool operator==(const Seen&) const = default;
  };
  /// The target and the folder it is in, as they are now.
  std::vector<Seen> Look(const DriveTable& drives) const;

  bool candidate_ = false;  // Begin noted a listing that Written may remember
  bool remembered_ = false;
  std::string line_;
  std::string dircmd_;
  std::string target_;
  std::string redirect_;
  std::vector<Seen> folders_;
  timespec start_{};  // when the command began
  Seen file_;
};

}  // namespace host
