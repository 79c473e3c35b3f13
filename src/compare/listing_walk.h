// The comparison's walk of a target: the entries as the host holds them, summed for every
// cluster size, the folders counted and, for the ranking, each folder's own files summed apart;
// other receivers take the same walk beside the sums.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "compare/comparison.h"
#include "host/target_system.h"
#include "host/walk_entries.h"

namespace compare {

struct WalkRequest {
  std::string dos_target;  // code page 437: "Z:\", "E:\DATA", "C:\*.TXT"
  bool subdirs = true;
  bool folder_sums = false;  // sum each folder's own files apart, for --top
  /// What a folder that cannot be read is named below (UTF-8, as the user gave it): the Linux
  /// folder, the image or device, or the DOS folder the walk starts in.
  std::string shown;
  bool dos = false;     // `shown` is a DOS path: the folders below it joined by "\"
  bool volume = false;  // read from a FAT or exFAT volume: an I/O error is damage there
};

/// The comparison's own receiver: the sums for every cluster size, the folders below the
/// target, the folders left out and, when asked, each folder's own files under its path.
class WalkSums : public host::WalkReceiver {
 public:
  explicit WalkSums(bool folder_sums) : folder_sums_(folder_sums) {}
  void Folder(std::string_view path) override;
  void Entry(const host::WalkEntry& entry) override;
  void Unreadable(std::string_view path, int error) override;
  Walked& walked() { return walked_; }

 private:
  const bool folder_sums_;
  Walked walked_;
};

/// The line that names a folder the walk could not read ("tallygap: cannot read directory
/// 'photos/private': Permission denied"), its path as the walk gives it.
std::string UnreadableLine(const WalkRequest& request, std::string_view path, int error);

/// The folder a DOS pattern or one file stands in, as the walk's paths start from it:
/// "C:\DATA\*.TXT" gives "C:\DATA", "C:\*.TXT" gives "C:\".
std::string FolderOfDosTarget(std::string_view target);

/// Walks the target once, handing every event to each receiver in turn, with the count so
/// far on the progress line and each folder that cannot be read named on standard error.
void WalkTarget(host::TargetSystem& system, const WalkRequest& request,
                std::initializer_list<host::WalkReceiver*> receivers);

}  // namespace compare
