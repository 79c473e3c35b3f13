// The workers of the parallel walk and the tree of folders they share with the writer.
#include "host/commands/walk_workers.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <system_error>

namespace host {
namespace {

// Formatted text (and names) that workers may hold ready before the writer takes it.
constexpr std::size_t kWaitingBytes = std::size_t{3} << 20;
// A folder with more names is given back to the writer, which writes its block out in pieces.
constexpr std::size_t kLargeFolder = 8192;

// The k-th sub-folder of the folder of `parent`, listed in `level`, as a node of its own.
std::unique_ptr<WalkNode> NewChild(WalkNode& parent, const FolderLevel& level, std::size_t k) {
  auto child = std::make_unique<WalkNode>();
  child->parent = &parent;
  child->depth = parent.depth + 1;
  child->position = static_cast<std::uint32_t>(k);
  child->name = level.names.Name(level.below[k]);
  child->short_name = level.short_names[level.below[k]];
  return child;
}

// Opens the folder way[stop] below the folder open at base, way[0] being the folder wanted
// and way.back() a sub-folder of base: in one call that follows no link, crosses no mount
// and stays below base, or one component at a time where the system has no such call.
int OpenWay(int base, const std::vector<WalkNode*>& way, std::size_t stop) {
  const int flags = kReadFolder | O_NOFOLLOW;
  if (way.size() - stop == 1) return openat(base, way[stop]->name.c_str(), flags);
  std::string relative;
  for (std::size_t j = way.size(); j-- > stop;) {
    relative += way[j]->name;
    if (j > stop) relative += '/';
  }
  if (relative.size() < kLongPath) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags);
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_XDEV | RESOLVE_BENEATH;
    const long fd = syscall(SYS_openat2, base, relative.c_str(), &how, sizeof how);
    if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
  }
  UniqueFd fd;
  for (std::size_t j = way.size(); j-- > stop;) {
    fd = UniqueFd(openat(fd ? fd.get() : base, way[j]->name.c_str(), flags));
    if (!fd) return -1;
  }
  return fd.release();
}

// The DOS path of a node's folder: the start's path and the short names down to it.
std::string DosPathOf(const WalkNode& node, std::string_view start_dos) {
  std::string dos_path;
  std::size_t length = start_dos.size();
  for (const WalkNode* up = &node; up->parent != nullptr; up = up->parent)
    length += 1 + up->short_name.size;
  dos_path.resize(length);
  std::size_t end = length;
  for (const WalkNode* up = &node; up->parent != nullptr; up = up->parent) {
    const std::string_view name = up->short_name.view();
    end -= name.size();
    std::copy(name.begin(), name.end(), dos_path.begin() + static_cast<std::ptrdiff_t>(end));
    dos_path[--end] = '\\';
  }
  std::copy(start_dos.begin(), start_dos.end(), dos_path.begin());
  if (start_dos.back() == '\\') dos_path.erase(start_dos.size(), 1);
  return dos_path;
}

// The path of a node's folder below the start, in host names: the walk's records name it so.
std::string PathBelow(const WalkNode& node) {
  std::size_t length = 0;
  for (const WalkNode* up = &node; up->parent != nullptr; up = up->parent)
    length += up->name.size() + 1;
  std::string path(length - 1, '/');
  std::size_t end = path.size();
  for (const WalkNode* up = &node; up->parent != nullptr; up = up->parent) {
    end -= up->name.size();
    std::copy(up->name.begin(), up->name.end(), path.begin() + static_cast<std::ptrdiff_t>(end));
    if (end > 0) --end;
  }
  return path;
}

// The nodes below `top` (top itself when `with_top`), each before the nodes below it.
std::vector<WalkNode*> InTreeOrder(WalkNode& top, std::size_t first_child, bool with_top) {
  std::vector<WalkNode*> nodes;
  if (with_top) nodes.push_back(&top);
  for (std::size_t k = first_child; k < top.children.size(); ++k)
    if (top.children[k] != nullptr) nodes.push_back(top.children[k].get());
  for (std::size_t n = with_top ? 1 : 0; n < nodes.size(); ++n)
    for (const std::unique_ptr<WalkNode>& child : nodes[n]->children)
      if (child != nullptr) nodes.push_back(child.get());
  return nodes;
}

}  // namespace

// The order of the listing: a folder before its sub-folders, sub-folders in walking order.
bool WalkWorkers::InPreorder::operator()(const WalkNode* a, const WalkNode* b) const {
  if (a == b) return false;
  const WalkNode* x = a;
  const WalkNode* y = b;
  while (x->depth > y->depth) x = x->parent;
  while (y->depth > x->depth) y = y->parent;
  if (x == y) return a->depth < b->depth;
  while (x->parent != y->parent) {
    x = x->parent;
    y = y->parent;
  }
  return x->position < y->position;
}

WalkWorkers::WalkWorkers(FolderListingSettings& settings, const std::atomic<std::size_t>& budget,
                         unsigned threads)
    : settings_(settings), budget_(budget), threads_(threads) {}

WalkWorkers::~WalkWorkers() {
  Stop();
}

bool WalkWorkers::Start(const WalkStart& start, std::vector<WalkFrame>& frames,
                        const std::vector<std::unique_ptr<FolderLevel>>& levels, unsigned started) {
  start_ = start;
  helper_ = std::make_unique<FolderLister>(settings_, ListingThread::kWorker);
  std::lock_guard lock(mutex_);
  for (std::size_t j = 0; j < frames.size(); ++j) {
    std::unique_ptr<WalkNode> owned = std::make_unique<WalkNode>();
    WalkNode* node = owned.get();
    node->state = WalkNode::State::kWriter;
    node->inode = frames[j].inode;
    node->mtime = frames[j].mtime;
    if (j == 0) {
      node->fd.reset(OpenPath(start_.host_path, kReadFolder));
      if (!node->fd) return false;
      root_ = std::move(owned);
    } else {
      WalkNode* parent = frames[j - 1].node;
      node->parent = parent;
      node->depth = static_cast<std::uint32_t>(j);
      node->position = static_cast<std::uint32_t>(frames[j - 1].next - 1);
      const FolderLevel& above = *levels[j - 1];
      node->name = above.names.Name(frames[j].name_index);
      node->short_name = above.short_names[frames[j].name_index];
      parent->children[node->position] = std::move(owned);
    }
    frames[j].node = node;
    const FolderLevel& level = *levels[j];
    node->children.resize(level.below.size());
    for (std::size_t k = frames[j].next; k < level.below.size(); ++k) {
      node->children[k] = NewChild(*node, level, k);
      ++node->unopened;
      pending_.insert(node->children[k].get());
    }
  }
  // A thread the system cannot start (too little memory for its stack, too many threads)
  // means fewer workers, none at the least: the writer lists whatever no worker takes.
  try {
    workers_.reserve(started);
    for (unsigned n = 1; n < started; ++n) workers_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
  }
  return true;
}

// The sub-folders of a folder just listed become pending. Called with mutex_ held.
void WalkWorkers::PostChildren(WalkNode& node, const FolderLevel& level) {
  node.children.clear();
  node.children.resize(level.below.size());
  for (std::size_t k = 0; k < level.below.size(); ++k) {
    node.children[k] = NewChild(node, level, k);
    pending_.insert(node.children[k].get());
  }
  node.unopened = level.below.size();
  Release(node);
  for (std::size_t k = 0; k < std::min<std::size_t>(level.below.size(), threads_); ++k)
    work_ready_.notify_one();
}

void WalkWorkers::Work() {
  FolderLister lister(settings_, ListingThread::kWorker);
  std::vector<WalkNode*> way;
  std::unique_lock lock(mutex_);
  for (;;) {
    work_ready_.wait(lock, [&] { return ending_ || CanTakeMore(); });
    if (ending_) return;
    ListFirstPending(lister, way, lock);
  }
}

bool WalkWorkers::CanTakeMore() const {
  return !pending_.empty() && waiting_ < kWaitingBytes;
}

// Takes the pending folder the listing needs first, lists it and hands the result to the
// writer. Called, and returns, with mutex_ held through lock.
void WalkWorkers::ListFirstPending(FolderLister& lister, std::vector<WalkNode*>& way,
                                   std::unique_lock<std::mutex>& lock) {
  WalkNode* node = *pending_.begin();
  pending_.erase(pending_.begin());
  node->state = WalkNode::State::kTaken;
  // The nearest folder above with a descriptor, and the way down from it.
  way.assign(1, node);
  WalkNode* base = node->parent;
  while (!base->fd) {
    way.push_back(base);
    base = base->parent;
  }
  ++base->pins;
  // Far from a folder with a descriptor: the parent is opened first and keeps its
  // descriptor for its other sub-folders.
  WalkNode* const parent = node->parent;
  const bool open_parent = way.size() > 1 && parent->unopened > 1 && held_ < budget_;
  lock.unlock();
  UniqueFd parent_fd(open_parent ? OpenWay(base->fd.get(), way, 1) : -1);
  try {
    if (parent_fd)
      ListOnWorker(lister, *node, parent_fd.get(), {node});
    else
      ListOnWorker(lister, *node, base->fd.get(), way);
  } catch (const std::bad_alloc&) {
    node->by_writer = true;  // out of memory: the writer tries it itself
    node->fd.reset();
  }
  lock.lock();
  --base->pins;
  Release(*base);
  if (parent_fd && !parent->fd) {
    parent->fd = std::move(parent_fd);
    ++held_;
  }
  --parent->unopened;
  Release(*parent);
  if (node->fd && held_ >= budget_) node->fd.reset();
  if (node->fd) ++held_;
  if (node->level != nullptr && !node->by_writer && node->read_error == 0 &&
      !node->level->stopped) {
    PostChildren(*node, *node->level);
    node->weight = node->level->text.size() + node->level->names.size() * 48;
    waiting_ += node->weight;
  } else if (node->fd) {
    node->fd.reset();
    --held_;
  }
  node->state = WalkNode::State::kDone;
  listing_done_.notify_all();
}

// Opens the folder of node by the way down from base_fd and lists it into the node's level
// and text.
void WalkWorkers::ListOnWorker(FolderLister& lister, WalkNode& node, int base_fd,
                               const std::vector<WalkNode*>& way) {
  UniqueFd fd(OpenWay(base_fd, way, 0));
  if (!fd) {
    if (errno == EMFILE || errno == ENFILE)
      node.by_writer = true;  // the writer has its own way with a full descriptor table
    else if (errno == EXDEV)
      node.skip = true;  // a mount point: listed, never entered
    else
      node.open_error = errno;
    return;
  }
  FolderIdentity info;
  if (!IdentifyFolder(fd.get(), info)) {
    node.open_error = ENOENT;
    return;
  }
  node.inode = info.inode;
  node.mtime = info.mtime;
  bool above = false;
  for (const WalkNode* up = node.parent; up != nullptr && !above; up = up->parent)
    above = up->inode == info.inode;
  if (!OnSameMount(info, start_.folder) || above) {
    node.skip = true;
    return;
  }
  const std::string path =
      settings_.receiver != nullptr ? PathBelow(node) : DosPathOf(node, start_.dos_path);
  node.level = std::make_unique<FolderLevel>();
  FolderLevel& level = *node.level;
  const FolderJob job{fd.get(), path, node.mtime, node.parent->mtime, false, kLargeFolder};
  const Listed listed = lister.List(job, level, level.text);
  if (listed == Listed::kUnreadable && (errno == EMFILE || errno == ENFILE))
    node.by_writer = true;
  else if (listed == Listed::kUnreadable)
    node.read_error = errno;
  if (listed == Listed::kTooLarge) node.by_writer = true;
  if (listed == Listed::kWhole && !level.below.empty())
    node.fd = std::move(fd);  // its sub-folders are opened from it
}

// Gives back a node's descriptor once no sub-folder waits to be opened from it. Called with
// mutex_ held.
void WalkWorkers::Release(WalkNode& node) {
  if (&node == root_.get() || !node.fd || node.unopened > 0 || node.pins > 0) return;
  node.fd.reset();
  --held_;
}

bool WalkWorkers::Take(WalkNode& parent, WalkNode& node) {
  std::unique_lock lock(mutex_);
  if (node.state == WalkNode::State::kPending) {
    pending_.erase(&node);
    --parent.unopened;
    Release(parent);
  }
  // While a worker lists the folder wanted, the writer lists the next ones waiting.
  while (node.state == WalkNode::State::kTaken) {
    if (CanTakeMore())
      ListFirstPending(*helper_, way_, lock);
    else
      listing_done_.wait(lock);
  }
  if (node.state == WalkNode::State::kDone && !node.by_writer) {
    waiting_ -= node.weight;
    lock.unlock();
    work_ready_.notify_one();
    return true;
  }
  node.state = WalkNode::State::kWriter;
  return false;
}

void WalkWorkers::ListedByWriter(WalkNode& node, int fd, const FolderLevel& level) {
  std::lock_guard lock(mutex_);
  // Sub-folders are opened from a copy of this folder's descriptor while the budget allows.
  if (held_ < budget_ && !level.below.empty()) {
    node.fd.reset(fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (node.fd) ++held_;
  }
  PostChildren(node, level);
}

void WalkWorkers::Free(WalkNode* node) {
  if (node == nullptr) return;
  std::lock_guard lock(mutex_);
  if (node->fd) --held_;
  if (node->parent != nullptr)
    node->parent->children[node->position].reset();
  else if (node == root_.get())
    root_.reset();
}

void WalkWorkers::DropFrom(WalkNode& top, std::size_t first) {
  std::unique_lock lock(mutex_);
  std::vector<WalkNode*> subtree;
  for (;;) {
    subtree = InTreeOrder(top, first, false);
    bool busy = false;
    for (WalkNode* node : subtree) {
      if (node->state == WalkNode::State::kPending) {
        pending_.erase(node);
        node->state = WalkNode::State::kWriter;
        if (node->parent == &top) --top.unopened;
      }
      busy = busy || node->state == WalkNode::State::kTaken;
    }
    if (!busy) break;
    listing_done_.wait(lock);
  }
  // Deepest first, so that no node outlives its parent.
  for (std::size_t n = subtree.size(); n-- > 0;) {
    WalkNode* node = subtree[n];
    if (node->fd) --held_;
    waiting_ -= node->weight;
    node->parent->children[node->position].reset();
  }
  Release(top);
  lock.unlock();
  work_ready_.notify_all();
}

void WalkWorkers::Stop() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
  pending_.clear();
  if (root_ == nullptr) return;
  // Freed from the leaves up, so that no chain of nodes is freed by recursion.
  const std::vector<WalkNode*> nodes = InTreeOrder(*root_, 0, true);
  for (std::size_t n = nodes.size(); n-- > 1;)
    nodes[n]->parent->children[nodes[n]->position].reset();
  root_.reset();
}

}  // namespace host
