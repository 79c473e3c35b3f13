// The emulated DIR: the target's resolution and the walk of the host tree, a folder's block
// before those of its sub-folders; the same walk handing out its entries.
#include <sched.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <unordered_set>

#include "host/commands/dir_layout.h"
#include "host/commands/dir_selection.h"
#include "host/commands/dir_switches.h"
#include "host/commands/dos_commands.h"
#include "host/commands/exfat_dir.h"
#include "host/commands/fat_dir.h"
#include "host/commands/folder_listing.h"
#include "host/commands/walk_frames.h"
#include "host/commands/walk_workers.h"
#include "host/files/drive_table.h"
#include "host/posix/in_parallel.h"
#include "host/posix/mount_identity.h"
#include "host/posix/unique_fd.h"
#include "host/posix/volume_serial.h"

namespace host {
namespace {

constexpr std::string_view kHelp =
    "Displays a list of files and subdirectories in a directory.\r\n"
    "\r\n"
    "DIR [drive:][path][filename] [/P] [/W] [/A[[:]attributes]]\r\n"
    "  [/O[[:]sortorder]] [/S] [/B] [/L] [/V]\r\n"
    "\r\n"
    "  /A  Displays files with specified attributes (D H S R A, - meaning not).\r\n"
    "  /O  List by files in sorted order (N E S D G, - meaning reverse).\r\n"
    "  /S  Displays files in specified directory and all subdirectories.\r\n"
    "  /B  Uses bare format (no heading information or summary).\r\n"
    "  /L  Uses lowercase.\r\n"
    "  /P, /W and /V are accepted and change nothing.\r\n"
    "\r\n"
    "Switches may be preset in the DIRCMD environment variable. Override\r\n"
    "preset switches by prefixing any switch with - (hyphen)--for example, /-W.\r\n";

// A sub-folder that is gone, or is no folder any more (a link put in its place is not
// followed), since its folder was read: left out without a message, like a vanished file.
bool ChangedMeanwhile(int error) {
  return error == ENOENT || error == ENOTDIR || error == ELOOP;
}

// Whether TALLYGAP_THREADS sets the number of threads that list folders, and to how many (1:
// the writer lists every folder itself); otherwise there are as many as cores.
std::optional<unsigned> ChosenThreads() {
  const char* value = std::getenv("TALLYGAP_THREADS");
  if (value == nullptr || *value == '\0') return std::nullopt;
  char* end = nullptr;
  const long count = std::strtol(value, &end, 10);
  if (*end != '\0' || count < 1) return std::nullopt;
  return static_cast<unsigned>(std::min(count, 256L));
}

// The cores the process may run on.
unsigned CoreCount() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (sched_getaffinity(0, sizeof cores, &cores) == 0)
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&cores)));
  return 1;
}

// On a cold cache every entry looked at makes a new dentry and inode, and each of them passes
// a few locks the whole kernel shares: beyond about a dozen threads more of them mostly spin
// on those locks (on 15 cores, 11 threads walk a cold million-file tree as fast as 15 with a
// fifth less CPU time), while with a warm cache every thread counts. The walk tells the two apart
// by how many entries it met on its own in its first 2 ms (about 1,200 warm, 250 cold here).
constexpr std::uint64_t kColdEntries = 600;
unsigned ColdThreads(unsigned threads) {
  return std::min(threads, std::max(8u, threads * 3 / 4));
}

// The walk lists folders itself until it has met this many entries, or has taken this long
// (a cold disk), and more than one folder waits to be walked; then workers list folders ahead
// of it.
constexpr std::uint64_t kParallelEntries = 16384;
constexpr std::chrono::milliseconds kParallelAfter{2};

// The writer: walks the tree depth first without recursion, lists each folder itself or takes
// a worker's listing of it, and puts the blocks out in order: DIR's text, or with a receiver
// the walk's entries, the paths then below the start folder in host names.
class Lister {
 public:
  Lister(CommandContext& context, const DirSwitches& switches, WalkReceiver* receiver = nullptr)
      : context_(context),
        receiver_(receiver),
        switches_(switches),
        selection_(switches, context.personality),
        chosen_threads_(ChosenThreads()),
        helpers_(ThreadsWithinAddressSpace(chosen_threads_.value_or(CoreCount()))),
        threads_(switches.subdirectories
                     ? std::min<unsigned>(helpers_, static_cast<unsigned>(frames_.budget() / 2))
                     : 1),
        settings_(context, switches, selection_, helpers_, receiver),
        workers_(settings_, frames_.budget(), threads_) {
    out_.reserve(kListingChunk + 4096);
  }
  ~Lister() {
    StopWorkers();
    frames_.CloseFrom(0);
  }
  Lister(const Lister&) = delete;
  Lister& operator=(const Lister&) = delete;

  void Run(std::string_view target);

 private:
  HostPath Locate(std::string_view target);
  FolderLevel& LevelAt(std::size_t depth);
  void Walk(UniqueFd fd, const struct stat& start, bool at_root);
  bool ListHere(std::size_t depth, bool at_root);
  void Descend(std::size_t depth, std::size_t k);
  void DescendHere(std::size_t depth, std::size_t k, WalkNode* node);
  void TakeListing(std::size_t depth, std::size_t k, WalkNode* node);
  void Pop();
  bool EnsureOpen(std::size_t depth);
  void DropUnwalked(std::size_t depth);
  void EnterName(std::size_t depth, std::uint32_t i);
  void LeftOut(std::string_view dos_path, int error);
  void Add(const DirCounts& counts);
  void MaybeStartWorkers();
  void StopWorkers();
  void Flush();
  void Fail(std::string_view message, int error);

  CommandContext& context_;
  WalkReceiver* const receiver_;
  const DirSwitches& switches_;
  DirSelection selection_;
  FrameStack frames_;
  const std::optional<unsigned> chosen_threads_;  // by TALLYGAP_THREADS: kept when cold too
  const unsigned helpers_;  // threads that may list, or look at a wide folder's entries
  const unsigned threads_;
  FolderListingSettings settings_;
  WalkWorkers workers_;
  std::string start_path_;  // the host path of the folder the walk starts in
  std::string start_dos_;   // and its DOS path
  std::string path_;        // the DOS path of the folder being listed
  FolderIdentity start_;    // the walk stays on its mount
  std::vector<std::unique_ptr<FolderLevel>> levels_;
  std::unique_ptr<FolderLister> lister_;  // the writer's
  std::string out_;
  bool stopped_ = false;
  int unreadable_ = 0;  // the error of a start folder that could not be read
  std::uint64_t entries_met_ = 0;
  std::chrono::steady_clock::time_point walk_start_;
  DirCounts totals_;
  std::unordered_set<std::string> said_;  // the folders handed to the receiver as unreadable
};

FolderLevel& Lister::LevelAt(std::size_t depth) {
  while (levels_.size() <= depth) levels_.push_back(std::make_unique<FolderLevel>());
  return *levels_[depth];
}

// Depth first without recursion: frames_ is the way from the start folder down to the folder
// being listed, each folder's block comes before those of its sub-folders.
void Lister::Walk(UniqueFd fd, const struct stat& start, bool at_root) {
  walk_start_ = std::chrono::steady_clock::now();
  lister_ = std::make_unique<FolderLister>(settings_, ListingThread::kWriter);
  frames_.Start(
      WalkFrame{std::move(fd), path_.size(), 0, start.st_ino, start.st_mtim.tv_sec, 0, nullptr});
  start_dos_ = path_;
  if (!ListHere(0, at_root)) {
    unreadable_ = errno;
    return;
  }
  MaybeStartWorkers();
  while (!frames_.empty() && !stopped_) {
    const std::size_t depth = frames_.size() - 1;
    WalkFrame& top = frames_[depth];
    if (top.next == levels_[depth]->below.size()) {
      Pop();
      continue;
    }
    Descend(depth, top.next++);
  }
  StopWorkers();
}

// Lists the folder of frames_[depth] (open) into the output. False when it cannot be read,
// with errno set.
bool Lister::ListHere(std::size_t depth, bool at_root) {
  FolderLevel& level = LevelAt(depth);
  const WalkFrame& frame = frames_[depth];
  std::int64_t up = frame.mtime;
  struct stat parent {};
  if (depth > 0)
    up = frames_[depth - 1].mtime;
  else if (fstatat(frame.fd.get(), "..", &parent, 0) == 0)
    up = parent.st_mtim.tv_sec;
  const Listed listed =
      lister_->List(FolderJob{frame.fd.get(), path_, frame.mtime, up, at_root}, level, out_);
  if (listed == Listed::kUnreadable) return false;
  entries_met_ += level.met;
  Add(level.counts);
  if (level.stopped) stopped_ = true;
  if (level.blind != 0) LeftOut(path_, level.blind);
  return true;
}

void Lister::Add(const DirCounts& counts) {
  totals_.files += counts.files;
  totals_.directories += counts.directories;
  totals_.bytes += counts.bytes;
  totals_.listed += counts.listed;
  totals_.blocks += counts.blocks;
}

// Walks into the k-th sub-folder of frames_[depth]: takes a worker's listing of it, waiting
// while a worker has it, or lists it here.
void Lister::Descend(std::size_t depth, std::size_t k) {
  WalkNode* const parent = frames_[depth].node;
  WalkNode* const node = parent != nullptr ? parent->children[k].get() : nullptr;
  if (node == nullptr) return DescendHere(depth, k, nullptr);
  if (workers_.Take(*parent, *node)) return TakeListing(depth, k, node);
  DescendHere(depth, k, node);
}

// The path of the i-th name of frames_[depth]'s folder becomes path_: DOS's, or the host
// names below the start.
void Lister::EnterName(std::size_t depth, std::uint32_t i) {
  if (receiver_ != nullptr) {
    if (!path_.empty()) path_ += '/';
    path_.append(levels_[depth]->names.Name(i));
    return;
  }
  if (path_.back() != '\\') path_ += '\\';
  path_.append(levels_[depth]->short_names[i].view());
}

void Lister::DescendHere(std::size_t depth, std::size_t k, WalkNode* node) {
  const std::uint32_t i = levels_[depth]->below[k];
  if (!EnsureOpen(depth)) return workers_.Free(node);
  const std::string_view name = levels_[depth]->names.Name(i);
  UniqueFd child = frames_.OpenChild(depth, name.data());
  const std::size_t length = path_.size();
  EnterName(depth, i);
  if (!child) {
    if (!ChangedMeanwhile(errno)) LeftOut(path_, errno);
    path_.resize(length);
    return workers_.Free(node);
  }
  FolderIdentity info;
  if (!IdentifyFolder(child.get(), info) || !OnSameMount(info, start_) ||
      frames_.IsAncestor(info.inode)) {
    child.reset();
    path_.resize(length);
    return workers_.Free(node);
  }
  frames_.Push(WalkFrame{std::move(child), length, i, info.inode, info.mtime, 0, node});
  if (node != nullptr) {
    node->inode = info.inode;
    node->mtime = info.mtime;
  }
  if (!ListHere(depth + 1, false)) {
    LeftOut(path_, errno);
    levels_[depth + 1]->below.clear();
    return;
  }
  if (node != nullptr)
    workers_.ListedByWriter(*node, frames_[depth + 1].fd.get(), *levels_[depth + 1]);
  if (node == nullptr) MaybeStartWorkers();
}

// A worker's listing of the k-th sub-folder of frames_[depth], put out as the writer's own.
void Lister::TakeListing(std::size_t depth, std::size_t k, WalkNode* node) {
  const std::uint32_t i = levels_[depth]->below[k];
  const std::size_t length = path_.size();
  EnterName(depth, i);
  if (node->open_error != 0 || node->skip) {
    if (!ChangedMeanwhile(node->open_error) && !node->skip) LeftOut(path_, node->open_error);
    path_.resize(length);
    return workers_.Free(node);
  }
  frames_.Push(WalkFrame{UniqueFd(), length, i, node->inode, node->mtime, 0, node});
  LevelAt(depth + 1);
  std::swap(levels_[depth + 1], node->level);
  FolderLevel& level = *levels_[depth + 1];
  if (node->read_error != 0) {
    LeftOut(path_, node->read_error);
    level.below.clear();
    return;
  }
  out_.append(level.text);
  level.text.clear();
  if (out_.size() >= kListingChunk) Flush();
  entries_met_ += level.met;
  Add(level.counts);
  // Listings made before a signal arrived are not all put out after it.
  if (level.stopped || lister_->Interrupted()) stopped_ = true;
  if (level.blind != 0) LeftOut(path_, level.blind);
}

// Leaves the deepest folder.
void Lister::Pop() {
  const WalkFrame done = frames_.Pop(start_.device);
  path_.resize(done.path_length);
  if (done.node != nullptr && !frames_.empty()) workers_.Free(done.node);
}

// Gives frames_[depth] its descriptor again. A folder moved meanwhile is said, and the walk
// goes on without what is left below it.
bool Lister::EnsureOpen(std::size_t depth) {
  const int error = frames_.EnsureOpen(depth, start_path_, start_.device, [&](std::size_t j) {
    return levels_[j - 1]->names.Name(frames_[j].name_index).data();
  });
  if (error == 0) return true;
  LeftOut(path_, error);
  DropUnwalked(depth);
  return false;
}

// The sub-folders of frames_[depth] not walked yet are left out.
void Lister::DropUnwalked(std::size_t depth) {
  WalkFrame& frame = frames_[depth];
  const std::size_t first = frame.next;
  frame.next = levels_[depth]->below.size();
  if (frame.node != nullptr) workers_.DropFrom(*frame.node, first);
}

// A folder the walk could not read: said where DIR's messages go (or to the receiver, once
// for each folder), and counted, so that the program knows its figures leave folders out.
void Lister::LeftOut(std::string_view dos_path, int error) {
  Flush();
  if (receiver_ != nullptr) {
    if (said_.emplace(dos_path).second) receiver_->Unreadable(dos_path, error);
    if (context_.folders_left_out != nullptr) ++*context_.folders_left_out;
    return;
  }
  const bool refused = error == EACCES || error == EPERM;
  const bool no_descriptor = error == EMFILE || error == ENFILE;
  std::string message = refused         ? "Access denied - "
                        : no_descriptor ? "Too many open files - "
                                        : "Error reading folder - ";
  message.append(dos_path);
  context_.output.Message(message);
  if (context_.folders_left_out != nullptr) ++*context_.folders_left_out;
}

// Once the tree shows it is large, workers start listing the folders the writer will need
// next.
void Lister::MaybeStartWorkers() {
  if (threads_ < 2 || workers_.Running() || stopped_) return;
  if (entries_met_ < kParallelEntries &&
      std::chrono::steady_clock::now() - walk_start_ < kParallelAfter)
    return;
  std::size_t waiting = 0;
  for (std::size_t j = 0; j < frames_.size(); ++j)
    waiting += levels_[j]->below.size() - frames_[j].next;
  if (waiting < 2) return;
  const bool cold = entries_met_ < kColdEntries && !chosen_threads_;
  const unsigned threads = cold ? ColdThreads(threads_) : threads_;
  workers_.Start(WalkStart{start_path_, start_dos_, start_}, frames_.all(), levels_, threads);
}

void Lister::StopWorkers() {
  workers_.Stop();
  for (WalkFrame& frame : frames_.all()) frame.node = nullptr;
}

void Lister::Flush() {
  settings_.HandOn(out_);
}

// The listing ends with DIR's message; the walk's entries with the start folder unreadable.
void Lister::Fail(std::string_view message, int error) {
  if (receiver_ == nullptr) return HandOnThenSay(out_, context_.output, message);
  LeftOut(path_, error);
}

// Where the listing starts and what it selects there: a whole folder, a pattern, or one file.
HostPath Lister::Locate(std::string_view target) {
  const TargetSplit split = SplitTarget(target);
  if (selection_.TakePattern(split))
    return Resolve(context_.drives, target.substr(0, split.cut), ResolveDisplay::kShortNames);
  HostPath where = Resolve(context_.drives, target, ResolveDisplay::kShortNames);
  struct stat info {};
  const bool folder = where.found && StatPath(where.path, info) && S_ISDIR(info.st_mode);
  switch (selection_.TakeFound(split, where.found, folder,
                               where.path.substr(where.path.rfind('/') + 1))) {
    case DirSelection::Start::kThere: return where;
    case DirSelection::Start::kNotFound: where.found = false; return where;
    case DirSelection::Start::kInParent: break;
  }
  where.found = where.parent_found;
  if (where.found) {
    where.path.resize(std::max<std::size_t>(where.path.rfind('/'), 1));
    where.display.resize(std::max<std::size_t>(where.display.rfind('\\'), 3));
  }
  return where;
}

void Lister::Run(std::string_view target) {
  HostPath where = Locate(target);
  if (receiver_ == nullptr) path_ = where.display;
  if (!where.drive_found) return Fail(kInvalidDriveMessage, ENXIO);
  struct stat folder {};
  if (where.found && (!StatPath(where.path, folder) || !S_ISDIR(folder.st_mode)))
    where.found = false;
  const std::string& root = context_.drives.Root(where.drive);
  const std::string& volume_path = where.found ? where.path : root;
  struct statvfs volume {};
  struct stat volume_info {};
  bool known = false;
  if (const UniqueFd volume_fd(OpenPath(volume_path, O_PATH | O_CLOEXEC)); volume_fd)
    known = fstatvfs(volume_fd.get(), &volume) == 0 && fstat(volume_fd.get(), &volume_info) == 0;
  if (!switches_.bare && receiver_ == nullptr)
    AppendHeader(out_, where.drive, known ? VolumeSerial(volume, volume_info.st_dev) : 0);
  if (!where.found) return Fail("Path not found", ENOENT);
  settings_.free_bytes = known ? static_cast<std::uint64_t>(volume.f_bavail) * volume.f_frsize : 0;
  UniqueFd fd(OpenPath(where.path, kReadFolder));
  if (!fd)
    return Fail(errno == EACCES || errno == EPERM ? "Access denied" : "Path not found", errno);
  if (!IdentifyFolder(fd.get(), start_))
    start_ = {folder.st_dev, 0, folder.st_ino, folder.st_mtim.tv_sec};
  start_path_ = where.path;
  Walk(std::move(fd), folder, where.path.size() <= root.size());
  frames_.CloseFrom(0);
  if (unreadable_ != 0) return Fail("Access denied", unreadable_);
  if (stopped_ || receiver_ != nullptr) return Flush();
  EndListing(out_, context_.output, context_.personality, switches_.subdirectories, switches_.bare,
             totals_, settings_.free_bytes);
}

}  // namespace

void Dir(CommandContext& context, std::string_view arguments) {
  const char* preset = std::getenv("DIRCMD");
  const DirArguments parsed = ParseDirArguments(preset != nullptr ? preset : "", arguments);
  for (const std::string& line : parsed.errors) context.output.Message(line);
  if (!parsed.errors.empty()) return;
  if (parsed.switches.help) return context.output.Out(kHelp);
  if (FatDir(context, parsed.switches, parsed.target)) return;
  if (ExfatDir(context, parsed.switches, parsed.target)) return;
  Lister(context, parsed.switches).Run(parsed.target);
}

void WalkEntries(CommandContext& context, std::string_view target, bool subdirectories,
                 WalkReceiver& receiver) {
  DirSwitches switches;
  switches.excluded = 0;
  switches.subdirectories = subdirectories;
  if (FatDir(context, switches, target, &receiver)) return;
  if (ExfatDir(context, switches, target, &receiver)) return;
  Lister(context, switches, &receiver).Run(target);
}

}  // namespace host
