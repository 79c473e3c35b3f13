// The walk's way down, within its budget of open descriptors.
#include "host/commands/walk_frames.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace host {
namespace {

// Within the quarter of the open-file limit, enough for the way back up a deep chain to find
// its folders still open rather than open each again.
std::size_t DescriptorBudget() {
  rlimit limit{};
  std::size_t budget = 4096;
  // An unlimited or unreadable limit leaves the budget at 4096; a limit of 1024 gives 256.
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    budget = std::min<std::size_t>(budget, static_cast<std::size_t>(limit.rlim_cur / 4));
  return std::max<std::size_t>(budget, 2);
}

}  // namespace

int OpenPath(const std::string& path, int flags) {
  if (path.size() < kLongPath) return open(path.c_str(), flags);
  UniqueFd fd(open("/", kPassFolder));
  std::size_t start = 0;
  while (fd && start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string component = path.substr(start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    // Trailing slashes do not count: in "/a/b//" the component b is the last one and gets flags,
    // while a gets kPassFolder.
    const bool last = path.find_first_not_of('/', end) == std::string::npos;
    // The next component is opened before the assignment closes the folder it is opened from. A
    // failure leaves fd empty, which ends the loop and gives -1.
    fd = UniqueFd(openat(fd.get(), component.c_str(), last ? flags : kPassFolder));
  }
  return fd.release();
}

bool StatPath(const std::string& path, struct stat& info) {
  // O_PATH asks for no permission to read the file itself.
  const UniqueFd fd(OpenPath(path, O_PATH | O_CLOEXEC));
  return fd && fstat(fd.get(), &info) == 0;
}

FrameStack::FrameStack() : budget_(DescriptorBudget()) {}

// Expects an empty stack and an open frame: the count becomes 1 without a look at frame.fd.
void FrameStack::Start(WalkFrame frame) {
  frames_.push_back(std::move(frame));
  lowest_open_ = 0;
  open_ = 1;
}

void FrameStack::Push(WalkFrame frame) {
  // Read before the move, which takes the descriptor out of frame.
  const bool open = static_cast<bool>(frame.fd);
  frames_.push_back(std::move(frame));
  if (!open) return;
  ++open_;
  KeepWithinBudget();
}

WalkFrame FrameStack::Pop(dev_t device) {
  WalkFrame done = std::move(frames_.back());
  frames_.pop_back();
  if (!frames_.empty() && !frames_.back().fd && done.fd) {
    WalkFrame& parent = frames_.back();
    UniqueFd up(openat(done.fd.get(), "..", kReadFolder));
    struct stat info {};
    // When the child was moved meanwhile, ".." leads to some other folder; the parent then stays
    // closed until EnsureOpen opens it by name.
    if (up && fstat(up.get(), &info) == 0 && info.st_ino == parent.inode && info.st_dev == device) {
      parent.fd = std::move(up);
      ++open_;
    }
  }
  Close(done);
  const bool parent_open = !frames_.empty() && frames_.back().fd;
  // With 9 frames left, lowest_open_ becomes at most 8 when the parent is open, or 9, the place of
  // the next frame pushed, when it is closed.
  lowest_open_ = std::min(lowest_open_, frames_.size() - (parent_open ? 1 : 0));
  return done;
}

UniqueFd FrameStack::OpenChild(std::size_t depth, const char* name) {
  const int flags = kReadFolder | O_NOFOLLOW;
  int fd = openat(frames_[depth].fd.get(), name, flags);
  if (fd < 0 && (errno == EMFILE || errno == ENFILE) && lowest_open_ < depth) {
    // Half the frames from lowest_open_ to depth, worked out before CloseBelow raises
    // lowest_open_: depth 99 and lowest_open_ 40 make 60 frames and a budget of 30.
    budget_ = std::max<std::size_t>(2, (depth + 1 - lowest_open_) / 2);
    CloseBelow(depth);
    fd = openat(frames_[depth].fd.get(), name, flags);
  }
  return UniqueFd(fd);
}

int FrameStack::EnsureOpen(std::size_t depth, const std::string& start_path, dev_t device,
                           const std::function<const char*(std::size_t)>& name_at) {
  if (frames_[depth].fd) return 0;
  std::size_t from = depth;
  while (from > 0 && !frames_[from - 1].fd) --from;
  for (std::size_t j = from; j <= depth; ++j) {
    WalkFrame& frame = frames_[j];
    UniqueFd fd(j == 0 ? UniqueFd(OpenPath(start_path, kReadFolder))
                       : OpenChild(j - 1, name_at(j)));
    struct stat info {};
    if (!fd || fstat(fd.get(), &info) != 0 || info.st_ino != frame.inode || info.st_dev != device) {
      // errno is saved before the closes below can overwrite it.
      const int error = fd ? ENOENT : errno;
      fd.reset();
      CloseFrom(from);
      return error;
    }
    frame.fd = std::move(fd);
    ++open_;
    // On a long way down (folders the workers listed) only the deepest few stay open.
    if (j > from && open_ > budget_) Close(frames_[j - 1]);
  }
  // Matters when the whole way was closed: frames from 0 down are open again, and KeepWithinBudget
  // starts at lowest_open_, so it would pass over those above it.
  lowest_open_ = std::min(lowest_open_, from);
  // The folders just opened above the deepest are the first to give theirs back.
  KeepWithinBudget();
  return 0;  // the deepest folder stays open
}

// The deepest frame keeps its descriptor even over budget. With a budget of 4 and frames 0 to 4
// open, frame 0 is closed and lowest_open_ becomes 1.
void FrameStack::KeepWithinBudget() {
  while (open_ > budget_ && lowest_open_ + 1 < frames_.size()) Close(frames_[lowest_open_++]);
}

void FrameStack::Close(WalkFrame& frame) {
  if (!frame.fd) return;
  frame.fd.reset();
  --open_;
}

// lowest_open_ may stay as it is, since it promises only that the frames before it are closed.
void FrameStack::CloseFrom(std::size_t depth) {
  for (std::size_t j = depth; j < frames_.size(); ++j) Close(frames_[j]);
}

void FrameStack::CloseBelow(std::size_t depth) {
  for (std::size_t j = 0; j < depth; ++j) Close(frames_[j]);
  lowest_open_ = std::max(lowest_open_, depth);
}

bool FrameStack::IsAncestor(ino_t inode) const {
  return std::any_of(frames_.begin(), frames_.end(),
                     [&](const WalkFrame& frame) { return frame.inode == inode; });
}

}  // namespace host
