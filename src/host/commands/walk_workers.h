// The workers of the parallel walk: threads that list, ahead of the writer, the folders it
// will need next, in the order of the listing.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/commands/folder_listing.h"
#include "host/commands/walk_frames.h"
#include "host/names/short_names.h"
#include "host/posix/mount_identity.h"
#include "host/posix/unique_fd.h"

namespace host {

/// A folder of the parallel walk. Nodes form the tree of folders met and not yet left by the
/// writer; each owns the nodes of its sub-folders to walk.
struct WalkNode {
  enum class State { kPending, kTaken, kDone, kWriter };
  WalkNode* parent = nullptr;
  std::uint32_t position = 0;  // among the parent's sub-folders to walk
  std::uint32_t depth = 0;
  State state = State::kPending;
  std::string name;  // host name
  ShortName short_name;
  ino_t inode = 0;
  std::int64_t mtime = 0;
  UniqueFd fd;               // kept while sub-folders wait to be opened from it
  int pins = 0;              // workers opening a folder below through fd
  std::size_t unopened = 0;  // sub-folders not opened yet
  std::vector<std::unique_ptr<WalkNode>> children;
  std::unique_ptr<FolderLevel> level;  // a worker's listing
  int open_error = 0;
  int read_error = 0;
  bool skip = false;       // another file system or a folder above: listed, never entered
  bool by_writer = false;  // too large, or the worker failed: the writer lists it
  std::size_t weight = 0;  // bytes it holds while it waits for the writer
};

/// What the workers need to know of the walk they help.
struct WalkStart {
  std::string host_path;  // of the start folder
  std::string dos_path;   // and its DOS path (empty for the walk's records)
  FolderIdentity folder;  // the start folder: the walk stays on its mount
};

class WalkWorkers {
 public:
  /// `threads`: how many threads list folders, the writer's included.
  WalkWorkers(FolderListingSettings& settings, const std::atomic<std::size_t>& budget,
              unsigned threads);
  ~WalkWorkers();
  WalkWorkers(const WalkWorkers&) = delete;
  WalkWorkers& operator=(const WalkWorkers&) = delete;

  bool Running() const { return root_ != nullptr; }
  /// Starts `started` - 1 workers (fewer, down to none, where the system cannot start a
  /// thread) on the sub-folders still to walk on the writer's way
  /// (frames, listed in levels): the folders on the way get nodes, those sub-folders become
  /// pending. False, starting none, when the start folder cannot be opened again.
  bool Start(const WalkStart& start, std::vector<WalkFrame>& frames,
             const std::vector<std::unique_ptr<FolderLevel>>& levels, unsigned started);
  /// The writer walks into `node`, a sub-folder of `parent`: true when a worker's listing of
  /// it is ready in the node (waiting while a worker lists it, and listing the next ones
  /// waiting meanwhile as a worker does, into their nodes); false when the writer lists it
  /// itself.
  bool Take(WalkNode& parent, WalkNode& node);
  /// The writer listed the folder of `node` itself, open at fd, into `level`: its sub-folders
  /// become pending, opened from a copy of fd while the budget allows.
  void ListedByWriter(WalkNode& node, int fd, const FolderLevel& level);
  /// A folder the writer is done with; every folder below it is gone already.
  void Free(WalkNode* node);
  /// The sub-folders of `top` from the first-th on are left out: the pending ones are
  /// withdrawn, those a worker lists are waited for, and whatever was listed below them is
  /// freed unseen.
  void DropFrom(WalkNode& top, std::size_t first);
  /// Ends the workers and frees every node left.
  void Stop();

 private:
  struct InPreorder {
    bool operator()(const WalkNode* a, const WalkNode* b) const;
  };
  void PostChildren(WalkNode& node, const FolderLevel& level);
  void Work();
  bool CanTakeMore() const;
  void ListFirstPending(FolderLister& lister, std::vector<WalkNode*>& way,
                        std::unique_lock<std::mutex>& lock);
  void ListOnWorker(FolderLister& lister, WalkNode& node, int base_fd,
                    const std::vector<WalkNode*>& way);
  void Release(WalkNode& node);

  FolderListingSettings& settings_;
  const std::atomic<std::size_t>& budget_;
  const unsigned threads_;
  WalkStart start_;
  // The writer's, when it lists for the workers (made at the start, once the selection is
  // known): a worker's kind of lister, which holds a folder's text whole where the writer's
  // own would hand a full chunk on to the output, ahead of the folders before it.
  std::unique_ptr<FolderLister> helper_;
  std::vector<WalkNode*> way_;
  // Everything below is guarded by mutex_.
  std::mutex mutex_;
  std::condition_variable work_ready_;    // a folder waits to be listed, or the walk ends
  std::condition_variable listing_done_;  // a worker finished a folder
  std::set<WalkNode*, InPreorder> pending_;
  std::vector<std::thread> workers_;
  std::unique_ptr<WalkNode> root_;
  std::size_t waiting_ = 0;  // bytes of listings done and not yet taken
  std::size_t held_ = 0;     // descriptors nodes keep
  bool ending_ = false;
};

}  // namespace host
