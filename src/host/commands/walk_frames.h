// The folders on the walk's way down from its start to the folder being listed, within a
// budget of open descriptors: only the deepest few keep theirs, the others are opened again
// when the walk comes back to them.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/posix/unique_fd.h"

namespace host {

struct WalkNode;

inline constexpr int kReadFolder = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
inline constexpr int kPassFolder = O_PATH | O_DIRECTORY | O_CLOEXEC;
/// Longer host paths are opened one component at a time, as the system takes at most 4096
/// bytes in one path.
inline constexpr std::size_t kLongPath = 4000;

/// A folder (or, with kPassFolder, anything) named by an absolute host path of any length;
/// the folders on the way need only be passable. -1 with errno set when it cannot be opened.
int OpenPath(const std::string& path, int flags);
bool StatPath(const std::string& path, struct stat& info);

/// A folder on the way from the start of the walk to the one being listed.
struct WalkFrame {
  UniqueFd fd;               // none while closed
  std::size_t path_length;   // of the DOS path before this folder's name
  std::uint32_t name_index;  // its name among its parent's names
  ino_t inode;               // to notice a folder mounted inside itself, and a moved one
  std::int64_t mtime;
  std::size_t next;  // the next of its sub-folders to walk into
  WalkNode* node;    // in the parallel walk
};

class FrameStack {
 public:
  FrameStack();

  std::size_t size() const { return frames_.size(); }
  bool empty() const { return frames_.empty(); }
  WalkFrame& operator[](std::size_t depth) { return frames_[depth]; }
  const WalkFrame& operator[](std::size_t depth) const { return frames_[depth]; }
  WalkFrame& back() { return frames_.back(); }
  std::vector<WalkFrame>& all() { return frames_; }

  /// How many folders may be open at once: never more than a quarter of what the process may
  /// open, so that a deep tree is walked whatever the limit. Workers read it too.
  const std::atomic<std::size_t>& budget() const { return budget_; }

  /// The start folder, open.
  void Start(WalkFrame frame);
  /// A folder below the deepest, open (then the highest open ones give theirs back as the
  /// budget needs) or not.
  void Push(WalkFrame frame);
  /// Leaves the deepest folder. Its parent, when closed, is opened again through ".." while
  /// the child is still open, so the way up a deep chain costs one open per level. Gives the
  /// frame left, closed.
  WalkFrame Pop(dev_t device);
  /// Opens a sub-folder of frames_[depth]; when the process has no descriptor left, the walk
  /// gives back every one but that folder's and tries once more with a smaller budget.
  UniqueFd OpenChild(std::size_t depth, const char* name);
  /// Gives frames_[depth] its descriptor again, opening the folders from the nearest open one
  /// (or the start folder by `start_path`) and checking that each is still the folder it
  /// was. 0, or the error of a folder that cannot be opened or was moved meanwhile (then
  /// every folder from there down is closed). `name_at(j)` is the host name of frames_[j].
  int EnsureOpen(std::size_t depth, const std::string& start_path, dev_t device,
                 const std::function<const char*(std::size_t)>& name_at);
  void CloseFrom(std::size_t depth);
  /// Whether the folder is on the way: a folder bound onto one of its own sub-folders would
  /// otherwise be walked without end.
  bool IsAncestor(ino_t inode) const;

 private:
  void KeepWithinBudget();
  void Close(WalkFrame& frame);
  void CloseBelow(std::size_t depth);

  std::vector<WalkFrame> frames_;
  std::atomic<std::size_t> budget_;
  std::size_t lowest_open_ = 0;  // no frame below this one holds a descriptor
  std::size_t open_ = 0;         // frames that hold one
};

}  // namespace host
