// The emulated DIR: the target's resolution and the listing of the host tree.
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "host/commands/dir_layout.h"
#include "host/commands/dir_order.h"
#include "host/commands/dir_switches.h"
#include "host/commands/dos_commands.h"
#include "host/commands/fat_dir.h"
#include "host/cp437.h"
#include "host/files/drive_table.h"
#include "host/names/short_names.h"
#include "host/names/wildcard.h"
#include "host/posix/in_parallel.h"
#include "host/posix/unique_fd.h"
#include "host/posix/volume_serial.h"
#include "host/text.h"

namespace host {
namespace {

constexpr std::size_t kChunk = std::size_t{1} << 20;
constexpr unsigned kInterruptStride = 4096;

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

// ---- The listing

constexpr int kReadFolder = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr int kPassFolder = O_PATH | O_DIRECTORY | O_CLOEXEC;
// Longer host paths are opened one component at a time, as the system takes at most 4096
// bytes in one path.
constexpr std::size_t kLongPath = 4000;

// A folder (or, with kPassFolder, anything) named by an absolute host path of any length;
// the folders on the way need only be passable.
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
    const bool last = path.find_first_not_of('/', end) == std::string::npos;
    fd = UniqueFd(openat(fd.get(), component.c_str(), last ? flags : kPassFolder));
  }
  return fd.release();
}

bool StatPath(const std::string& path, struct stat& info) {
  const UniqueFd fd(OpenPath(path, O_PATH | O_CLOEXEC));
  return fd && fstat(fd.get(), &info) == 0;
}

bool IsPrintableAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// A sub-folder that is gone, or is no folder any more (a link put in its place is not
// followed), since its folder was read: left out without a message, like a vanished file.
bool ChangedMeanwhile(int error) {
  return error == ENOENT || error == ENOTDIR || error == ELOOP;
}

// How many folders the walk keeps open at once: never more than a quarter of what the process
// may open, so that a deep tree is walked whatever the limit. Within that, enough for the way
// back up a deep chain to find its folders still open rather than open each again.
std::size_t DescriptorBudget() {
  rlimit limit{};
  std::size_t budget = 4096;
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    budget = std::min<std::size_t>(budget, static_cast<std::size_t>(limit.rlim_cur / 4));
  return std::max<std::size_t>(budget, 2);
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
// Formatted text (and names) that workers may hold ready before the writer takes it.
constexpr std::size_t kWaitingBytes = std::size_t{3} << 20;
// A folder with more names is given back to the writer, which writes its block out in pieces.
constexpr std::size_t kLargeFolder = 8192;
// The writer looks at the entries of a folder this many per thread at least.
constexpr std::size_t kLooksPerThread = 2048;

class Lister {
 public:
  Lister(CommandContext& context, const DirSwitches& switches)
      : context_(context),
        switches_(switches),
        dos_(context.personality == Personality::kMsDos622),
        budget_(DescriptorBudget()),
        chosen_threads_(ChosenThreads()),
        helpers_(chosen_threads_.value_or(CoreCount())),
        threads_(switches.subdirectories
                     ? std::min<unsigned>(helpers_, static_cast<unsigned>(budget_ / 2))
                     : 1) {
    out_.reserve(kChunk + 4096);
  }
  ~Lister() {
    StopWorkers();
    CloseFrom(0);
  }
  Lister(const Lister&) = delete;
  Lister& operator=(const Lister&) = delete;

  void Run(std::string_view target);

 private:
  HostPath Locate(std::string_view target);
  struct Entry {
    std::uint32_t index;
    unsigned attributes;
    std::uint64_t size;
    std::int64_t mtime;
  };
  // What listing one folder gives; the writer keeps one per depth, reused from folder to
  // folder.
  struct Level {
    NameList names;
    std::vector<ShortName> short_names;
    std::vector<Entry> entries;
    std::vector<std::uint32_t> below;  // the sub-folders to walk into, in order
    std::vector<std::uint8_t> marks;   // of the entries while they are looked at
    DirCounts counts;
    int blind = 0;         // why entries could not be looked at; 0 when all could
    bool stopped = false;  // a signal arrived during the listing
    std::string text;      // the block, when a worker wrote it
  };
  enum class Listed { kWhole, kUnreadable, kTooLarge };
  // What the listing of a folder knows of an entry before and after looking at it.
  static constexpr std::uint8_t kChosen = 1, kWalk = 2, kHidden = 4, kFolder = 8, kFailed = 16;
  // What each thread that lists folders has of its own.
  struct Reader {
    explicit Reader(const DosPattern* shared)
        : pattern(shared != nullptr ? std::make_unique<DosPattern>(*shared) : nullptr) {}
    std::unique_ptr<DosPattern> pattern;
    ShortNamer namer;
    std::string long_name;
    unsigned counter = 0;
  };
  // A folder of the parallel walk. Nodes form the tree of folders met and not yet left by the
  // writer; workers take the pending ones in the order the listing will need them.
  struct Node {
    enum class State { kPending, kTaken, kDone, kWriter };
    Node* parent = nullptr;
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
    std::vector<Node*> children;
    std::unique_ptr<Level> level;  // a worker's listing
    int open_error = 0;
    int read_error = 0;
    bool skip = false;       // another file system or a folder above: listed, never entered
    bool by_writer = false;  // too large, or the worker failed: the writer lists it
    std::size_t weight = 0;  // bytes it holds while it waits for the writer
  };
  struct InPreorder {
    bool operator()(const Node* a, const Node* b) const;
  };
  // A folder on the way from the start of the walk to the one being listed. Only the deepest
  // few keep their descriptor; the others are opened again when the walk comes back to them.
  struct Frame {
    UniqueFd fd;               // none while closed
    std::size_t path_length;   // of path_ before this folder's name
    std::uint32_t name_index;  // its name among its parent's names
    ino_t inode;               // to notice a folder mounted inside itself, and a moved one
    std::int64_t mtime;
    std::size_t next;  // the next of level.below to walk into
    Node* node;        // in the parallel walk
  };

  Level& LevelAt(std::size_t depth);
  bool Chooses(Reader& reader, const Level& level, std::size_t i) const;
  bool Passes(unsigned attributes) const;
  void Describe(int fd, const char* name, const struct stat& info, Entry& entry) const;
  void Look(int fd, const char* name, Entry& entry, std::uint8_t& marks) const;
  void Walk(UniqueFd fd, const struct stat& start, bool at_root);
  Listed ListFolder(Reader& reader, int fd, Level& level, std::string_view dos_path,
                    std::int64_t here, std::int64_t up, bool at_root, std::string& out, bool writer,
                    std::size_t most_names);
  bool Interrupted(bool writer);
  bool ListHere(std::size_t depth, bool at_root);
  void Descend(std::size_t depth, std::size_t k);
  void DescendHere(std::size_t depth, std::size_t k, Node* node);
  void TakeListing(std::size_t depth, std::size_t k, Node* node);
  UniqueFd OpenChild(std::size_t depth, const char* name);
  void Pop();
  bool EnsureOpen(std::size_t depth);
  void DropUnwalked(std::size_t depth);
  void KeepWithinBudget();
  void Close(Frame& frame);
  void CloseFrom(std::size_t depth);
  void CloseBelow(std::size_t depth);
  bool IsAncestor(ino_t inode) const;
  void LeftOut(std::string_view dos_path, int error);
  void Add(const DirCounts& counts);
  void EmitBlock(Reader& reader, Level& level, std::string_view dos_path, std::int64_t here,
                 std::int64_t up, bool dots, std::string& out, bool writer);
  void EmitEntry(Reader& reader, const ShortName& short_name, std::string_view host_name,
                 const Entry& entry, std::string_view dos_path, std::string& out, bool writer);
  void Sort(Level& level) const;
  void Flush();
  void Fail(std::string_view message);
  // The parallel walk.
  void MaybeStartWorkers();
  void PostChildren(Node* node, const Level& level);
  static Node* NewChild(Node* parent, const Level& level, std::size_t k);
  void Work();
  bool CanTakeMore() const;
  void ListFirstPending(Reader& reader, std::vector<Node*>& way,
                        std::unique_lock<std::mutex>& lock);
  void ListOnWorker(Reader& reader, Node& node, int base_fd, const std::vector<Node*>& way);
  static int OpenWay(int base, const std::vector<Node*>& way, std::size_t stop);
  void Release(Node* node);
  void FreeNode(Node* node);
  void StopWorkers();

  CommandContext& context_;
  const DirSwitches& switches_;
  const bool dos_;
  std::size_t budget_;
  const std::optional<unsigned> chosen_threads_;  // by TALLYGAP_THREADS: kept when cold too
  const unsigned helpers_;  // threads that look at the entries of a wide folder (1: none)
  const unsigned threads_;
  DirSelect select_ = DirSelect::kAll;
  std::unique_ptr<DosPattern> pattern_;
  std::string one_name_;
  std::string start_path_;  // the host path of the folder the walk starts in
  std::string start_dos_;   // and its DOS path
  std::string path_;        // the DOS path of the folder being listed
  dev_t device_ = 0;
  std::uint64_t free_bytes_ = 0;
  std::vector<std::unique_ptr<Level>> levels_;
  std::vector<Frame> frames_;
  std::size_t lowest_open_ = 0;  // no frame below this one holds a descriptor
  std::size_t open_ = 0;         // frames that hold one
  std::unique_ptr<Reader> reader_;
  const std::unique_ptr<const LocalClock> clock_ = std::make_unique<LocalClock>();  // shared
  std::vector<Node*> way_;  // the writer's, when it lists for the workers
  std::string out_;
  bool stopped_ = false;
  bool unreadable_ = false;
  std::uint64_t entries_met_ = 0;
  std::atomic<bool> interrupt_ = false;  // a signal arrived, as the writer saw it
  std::chrono::steady_clock::time_point walk_start_;
  DirCounts totals_;
  // The parallel walk: everything below is guarded by mutex_.
  std::mutex mutex_;
  std::condition_variable work_ready_;    // a folder waits to be listed, or the walk ends
  std::condition_variable listing_done_;  // a worker finished a folder
  std::set<Node*, InPreorder> pending_;
  std::vector<std::thread> workers_;
  Node* root_node_ = nullptr;
  std::size_t waiting_ = 0;  // bytes of listings done and not yet taken
  std::size_t held_ = 0;     // descriptors nodes keep
  bool ending_ = false;
};

Lister::Level& Lister::LevelAt(std::size_t depth) {
  while (levels_.size() <= depth) levels_.push_back(std::make_unique<Level>());
  return *levels_[depth];
}

bool Lister::Chooses(Reader& reader, const Level& level, std::size_t i) const {
  switch (select_) {
    case DirSelect::kAll: return true;
    case DirSelect::kOneName: return level.names.Name(i) == one_name_;
    case DirSelect::kPattern: break;
  }
  const ShortName& short_name = level.short_names[i];
  const DosPattern& pattern = *reader.pattern;
  if (dos_) return pattern.MatchesShort(short_name);
  return pattern.MatchesLong(level.names.Name(i)) ||
         (pattern.FitsShortForm() && pattern.MatchesShort(short_name));
}

bool Lister::Passes(unsigned attributes) const {
  return (attributes & switches_.required) == switches_.required &&
         (attributes & switches_.excluded) == 0;
}

// A link counts as what it points to; a dangling link, a socket, a device or a pipe as an
// empty file.
void Lister::Describe(int fd, const char* name, const struct stat& info, Entry& entry) const {
  struct stat target = info;
  if (S_ISLNK(info.st_mode) && fstatat(fd, name, &target, 0) != 0) target = info;
  if (S_ISDIR(target.st_mode)) {
    entry.attributes = kAttributeDirectory;
  } else {
    entry.attributes = kAttributeArchive;
    if (S_ISREG(target.st_mode)) entry.size = static_cast<std::uint64_t>(target.st_size);
  }
  if ((target.st_mode & S_IWUSR) == 0) entry.attributes |= kAttributeReadOnly;
  entry.mtime = target.st_mtim.tv_sec;
}

// Looks at the entry (with its marks from the listing): its kind for the walk and, when
// chosen, what DIR shows of it. A failed look leaves kFailed and the error as the size.
void Lister::Look(int fd, const char* name, Entry& entry, std::uint8_t& marks) const {
  struct stat info {};
  if (fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
    marks |= kFailed;
    entry.size = static_cast<std::uint64_t>(errno);
    return;
  }
  if (S_ISDIR(info.st_mode)) marks |= kFolder;
  if ((marks & kChosen) == 0) return;
  Describe(fd, name, info, entry);
  if ((marks & kHidden) != 0) entry.attributes |= kAttributeHidden;
}

// Depth first without recursion: frames_ is the way from the start folder down to the folder
// being listed, each folder's block comes before those of its sub-folders.
void Lister::Walk(UniqueFd fd, const struct stat& start, bool at_root) {
  walk_start_ = std::chrono::steady_clock::now();
  reader_ = std::make_unique<Reader>(pattern_.get());
  frames_.push_back(
      Frame{std::move(fd), path_.size(), 0, start.st_ino, start.st_mtim.tv_sec, 0, nullptr});
  lowest_open_ = 0;
  open_ = 1;
  start_dos_ = path_;
  if (!ListHere(0, at_root)) {
    unreadable_ = true;
    return;
  }
  MaybeStartWorkers();
  while (!frames_.empty() && !stopped_) {
    const std::size_t depth = frames_.size() - 1;
    Frame& top = frames_[depth];
    if (top.next == levels_[depth]->below.size()) {
      Pop();
      continue;
    }
    Descend(depth, top.next++);
  }
  StopWorkers();
}

// Reads the folder open at fd and writes its block to out: every entry looked at, its
// short name given, chosen and formatted. At most most_names names are taken.
Lister::Listed Lister::ListFolder(Reader& reader, int fd, Level& level, std::string_view dos_path,
                                  std::int64_t here, std::int64_t up, bool at_root,
                                  std::string& out, bool writer, std::size_t most_names) {
  level.entries.clear();
  level.below.clear();
  level.counts = DirCounts{};
  level.blind = 0;
  level.stopped = false;
  const auto interrupted = [&] {
    if (++reader.counter % kInterruptStride == 0 && Interrupted(writer)) level.stopped = true;
    return level.stopped;
  };
  if (interrupted()) return Listed::kWhole;
  if (!ReadDirectory(fd, level.names)) return Listed::kUnreadable;
  if (level.names.size() > most_names) return Listed::kTooLarge;
  reader.namer.Assign(level.names, level.short_names);
  // First what to look at, then the looks (a wide folder's on several threads), then what
  // they give, in directory order.
  const bool walk_hidden = (switches_.excluded & kAttributeHidden) == 0;
  std::vector<std::uint8_t>& marks = level.marks;
  marks.clear();
  for (std::size_t i = 0; i < level.names.size(); ++i) {
    if (interrupted()) return Listed::kWhole;
    const std::string_view name = level.names.Name(i);
    const bool hidden = name[0] == '.';
    const bool chosen = Chooses(reader, level, i);
    const unsigned char type = level.names.Type(i);
    const bool walk = switches_.subdirectories && (type == DT_DIR || type == DT_UNKNOWN) &&
                      (walk_hidden || !hidden);
    if (!chosen && !walk) continue;
    level.entries.push_back(Entry{static_cast<std::uint32_t>(i), 0, 0, 0});
    marks.push_back(static_cast<std::uint8_t>((chosen ? kChosen : 0) | (walk ? kWalk : 0) |
                                              (hidden ? kHidden : 0)));
  }
  std::atomic<bool> stop = false;
  const auto look = [&](std::size_t begin, std::size_t end) {
    for (std::size_t j = begin; j < end; ++j) {
      if ((j - begin) % kInterruptStride == kInterruptStride - 1 && Interrupted(writer))
        stop = true;
      if (stop) return;
      Look(fd, level.names.Name(level.entries[j].index).data(), level.entries[j], marks[j]);
    }
  };
  const std::size_t looks = level.entries.size();
  if (writer && helpers_ > 1 && looks >= 2 * kLooksPerThread)
    InParallel(looks, helpers_, kLooksPerThread, look);
  else
    look(0, looks);
  if (stop) level.stopped = true;
  if (level.stopped) return Listed::kWhole;
  std::size_t kept = 0;
  for (std::size_t j = 0; j < looks; ++j) {
    const Entry& entry = level.entries[j];
    if ((marks[j] & kFailed) != 0) {
      if (entry.size != ENOENT) level.blind = static_cast<int>(entry.size);  // else gone
      continue;
    }
    if ((marks[j] & (kWalk | kFolder)) == (kWalk | kFolder)) level.below.push_back(entry.index);
    if ((marks[j] & kChosen) != 0 && Passes(entry.attributes)) level.entries[kept++] = entry;
  }
  level.entries.resize(kept);
  const bool dots = !at_root &&
                    (select_ == DirSelect::kAll ||
                     (select_ == DirSelect::kPattern && pattern_->MatchesEverything())) &&
                    Passes(kAttributeDirectory);
  if (!level.entries.empty() || dots || !switches_.subdirectories)
    EmitBlock(reader, level, dos_path, here, up, dots, out, writer);
  return Listed::kWhole;
}

// Whether a signal arrived. The writer (and the threads it starts to look at one folder's
// entries while it waits for them) reads the flag the signal handler sets and passes it on;
// workers read what it passed on.
bool Lister::Interrupted(bool writer) {
  if (writer && context_.interrupted != nullptr && *context_.interrupted != 0)
    interrupt_.store(true, std::memory_order_relaxed);
  return interrupt_.load(std::memory_order_relaxed);
}

// Lists the folder of frames_[depth] (open) into the output. False when it cannot be read,
// with errno set.
bool Lister::ListHere(std::size_t depth, bool at_root) {
  Level& level = LevelAt(depth);
  const Frame& frame = frames_[depth];
  std::int64_t up = frame.mtime;
  struct stat parent {};
  if (depth > 0)
    up = frames_[depth - 1].mtime;
  else if (fstatat(frame.fd.get(), "..", &parent, 0) == 0)
    up = parent.st_mtim.tv_sec;
  const Listed listed = ListFolder(*reader_, frame.fd.get(), level, path_, frame.mtime, up, at_root,
                                   out_, true, static_cast<std::size_t>(-1));
  if (listed == Listed::kUnreadable) return false;
  entries_met_ += level.names.size();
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
  Node* const node = frames_[depth].node != nullptr ? frames_[depth].node->children[k] : nullptr;
  if (node == nullptr) return DescendHere(depth, k, nullptr);
  std::unique_lock lock(mutex_);
  if (node->state == Node::State::kPending) {
    pending_.erase(node);
    --frames_[depth].node->unopened;
    Release(frames_[depth].node);
  }
  // While a worker lists the folder wanted, the writer lists the next ones waiting.
  while (node->state == Node::State::kTaken) {
    if (CanTakeMore())
      ListFirstPending(*reader_, way_, lock);
    else
      listing_done_.wait(lock);
  }
  if (node->state == Node::State::kDone && !node->by_writer) {
    waiting_ -= node->weight;
    lock.unlock();
    work_ready_.notify_one();
    return TakeListing(depth, k, node);
  }
  node->state = Node::State::kWriter;
  lock.unlock();
  DescendHere(depth, k, node);
}

void Lister::DescendHere(std::size_t depth, std::size_t k, Node* node) {
  const std::uint32_t i = levels_[depth]->below[k];
  if (!EnsureOpen(depth)) return FreeNode(node);
  const Level& level = *levels_[depth];
  const std::string_view name = level.names.Name(i);
  UniqueFd child = OpenChild(depth, name.data());
  const std::size_t length = path_.size();
  if (path_.back() != '\\') path_ += '\\';
  path_.append(level.short_names[i].view());
  if (!child) {
    if (!ChangedMeanwhile(errno)) LeftOut(path_, errno);
    path_.resize(length);
    return FreeNode(node);
  }
  struct stat info {};
  if (fstat(child.get(), &info) != 0 || info.st_dev != device_ || IsAncestor(info.st_ino)) {
    child.reset();
    path_.resize(length);
    return FreeNode(node);
  }
  frames_.push_back(Frame{std::move(child), length, i, info.st_ino, info.st_mtim.tv_sec, 0, node});
  ++open_;
  KeepWithinBudget();
  if (node != nullptr) {
    node->inode = info.st_ino;
    node->mtime = info.st_mtim.tv_sec;
  }
  if (!ListHere(depth + 1, false)) {
    LeftOut(path_, errno);
    levels_[depth + 1]->below.clear();
    return;
  }
  if (node != nullptr) {
    std::lock_guard lock(mutex_);
    // Sub-folders are opened from a copy of this folder's descriptor while the budget allows.
    if (held_ < budget_ && !levels_[depth + 1]->below.empty()) {
      node->fd.reset(fcntl(frames_[depth + 1].fd.get(), F_DUPFD_CLOEXEC, 0));
      if (node->fd) ++held_;
    }
    PostChildren(node, *levels_[depth + 1]);
  }
  if (node == nullptr) MaybeStartWorkers();
}

// A worker's listing of the k-th sub-folder of frames_[depth], put out as the writer's own.
void Lister::TakeListing(std::size_t depth, std::size_t k, Node* node) {
  const std::uint32_t i = levels_[depth]->below[k];
  const std::size_t length = path_.size();
  if (path_.back() != '\\') path_ += '\\';
  path_.append(levels_[depth]->short_names[i].view());
  if (node->open_error != 0 || node->skip) {
    if (!ChangedMeanwhile(node->open_error) && !node->skip) LeftOut(path_, node->open_error);
    path_.resize(length);
    return FreeNode(node);
  }
  frames_.push_back(Frame{UniqueFd(), length, i, node->inode, node->mtime, 0, node});
  LevelAt(depth + 1);
  std::swap(levels_[depth + 1], node->level);
  Level& level = *levels_[depth + 1];
  if (node->read_error != 0) {
    LeftOut(path_, node->read_error);
    level.below.clear();
    return;
  }
  out_.append(level.text);
  level.text.clear();
  if (out_.size() >= kChunk) Flush();
  entries_met_ += level.names.size();
  Add(level.counts);
  // Listings made before a signal arrived are not all put out after it.
  if (level.stopped || Interrupted(true)) stopped_ = true;
  if (level.blind != 0) LeftOut(path_, level.blind);
}

// Opens a sub-folder of frames_[depth]; when the process has no descriptor left, the walk
// gives back every one but that folder's and tries once more with a smaller budget.
UniqueFd Lister::OpenChild(std::size_t depth, const char* name) {
  const int flags = kReadFolder | O_NOFOLLOW;
  int fd = openat(frames_[depth].fd.get(), name, flags);
  if (fd < 0 && (errno == EMFILE || errno == ENFILE) && lowest_open_ < depth) {
    budget_ = std::max<std::size_t>(2, (depth + 1 - lowest_open_) / 2);
    CloseBelow(depth);
    fd = openat(frames_[depth].fd.get(), name, flags);
  }
  return UniqueFd(fd);
}

// Leaves the deepest folder. Its parent, when closed, is opened again through ".." while the
// child is still open, so the way up a deep chain costs one open per level.
void Lister::Pop() {
  Frame done = std::move(frames_.back());
  frames_.pop_back();
  path_.resize(done.path_length);
  if (!frames_.empty() && !frames_.back().fd && done.fd) {
    Frame& parent = frames_.back();
    UniqueFd up(openat(done.fd.get(), "..", kReadFolder));
    struct stat info {};
    if (up && fstat(up.get(), &info) == 0 && info.st_ino == parent.inode &&
        info.st_dev == device_) {
      parent.fd = std::move(up);
      ++open_;
    }
  }
  Close(done);
  const bool parent_open = !frames_.empty() && frames_.back().fd;
  lowest_open_ = std::min(lowest_open_, frames_.size() - (parent_open ? 1 : 0));
  if (done.node != nullptr && !frames_.empty()) FreeNode(done.node);
}

// Gives frames_[depth] its descriptor again, opening the folders from the nearest open one
// (or the start folder by its path) and checking that each is still the folder it was. A
// folder moved meanwhile is said, and the walk goes on without what is left below it.
bool Lister::EnsureOpen(std::size_t depth) {
  if (frames_[depth].fd) return true;
  std::size_t from = depth;
  while (from > 0 && !frames_[from - 1].fd) --from;
  for (std::size_t j = from; j <= depth; ++j) {
    Frame& frame = frames_[j];
    UniqueFd fd(j == 0 ? UniqueFd(OpenPath(start_path_, kReadFolder))
                       : OpenChild(j - 1, levels_[j - 1]->names.Name(frame.name_index).data()));
    struct stat info {};
    if (!fd || fstat(fd.get(), &info) != 0 || info.st_ino != frame.inode ||
        info.st_dev != device_) {
      const int error = fd ? ENOENT : errno;
      fd.reset();
      CloseFrom(from);
      LeftOut(path_, error);
      DropUnwalked(depth);
      return false;
    }
    frame.fd = std::move(fd);
    ++open_;
    // On a long way down (folders the workers listed) only the deepest few stay open.
    if (j > from && open_ > budget_) Close(frames_[j - 1]);
  }
  lowest_open_ = std::min(lowest_open_, from);
  // The folders just opened above the deepest are the first to give theirs back.
  KeepWithinBudget();
  return static_cast<bool>(frames_[depth].fd);
}

// The sub-folders of frames_[depth] not walked yet are left out: in the parallel walk the
// pending ones are withdrawn, those a worker lists are waited for, and whatever was listed
// below them is freed unseen.
void Lister::DropUnwalked(std::size_t depth) {
  Frame& frame = frames_[depth];
  const std::size_t first = frame.next;
  frame.next = levels_[depth]->below.size();
  Node* const top = frame.node;
  if (top == nullptr) return;
  std::unique_lock lock(mutex_);
  std::vector<Node*> subtree;
  for (;;) {
    subtree.clear();
    for (std::size_t k = first; k < top->children.size(); ++k)
      if (top->children[k] != nullptr) subtree.push_back(top->children[k]);
    bool busy = false;
    for (std::size_t n = 0; n < subtree.size(); ++n) {
      Node* node = subtree[n];
      if (node->state == Node::State::kPending) {
        pending_.erase(node);
        node->state = Node::State::kWriter;
        if (node->parent == top) --top->unopened;
      }
      busy = busy || node->state == Node::State::kTaken;
      for (Node* child : node->children)
        if (child != nullptr) subtree.push_back(child);
    }
    if (!busy) break;
    listing_done_.wait(lock);
  }
  // Deepest first, so that no node outlives its parent.
  for (std::size_t n = subtree.size(); n-- > 0;) {
    Node* node = subtree[n];
    node->parent->children[node->position] = nullptr;
    if (node->fd) --held_;
    waiting_ -= node->weight;
    delete node;
  }
  Release(top);
  lock.unlock();
  work_ready_.notify_all();
}

void Lister::KeepWithinBudget() {
  while (open_ > budget_ && lowest_open_ + 1 < frames_.size()) Close(frames_[lowest_open_++]);
}

void Lister::Close(Frame& frame) {
  if (!frame.fd) return;
  frame.fd.reset();
  --open_;
}

void Lister::CloseFrom(std::size_t depth) {
  for (std::size_t j = depth; j < frames_.size(); ++j) Close(frames_[j]);
}

void Lister::CloseBelow(std::size_t depth) {
  for (std::size_t j = 0; j < depth; ++j) Close(frames_[j]);
  lowest_open_ = std::max(lowest_open_, depth);
}

// A folder bound onto one of its own sub-folders would otherwise be walked without end.
bool Lister::IsAncestor(ino_t inode) const {
  return std::any_of(frames_.begin(), frames_.end(),
                     [&](const Frame& frame) { return frame.inode == inode; });
}

// A folder the walk could not read: said where DIR's messages go, and counted, so that the
// program knows its figures leave folders out.
void Lister::LeftOut(std::string_view dos_path, int error) {
  Flush();
  const bool refused = error == EACCES || error == EPERM;
  const bool no_descriptor = error == EMFILE || error == ENFILE;
  std::string message = refused         ? "Access denied - "
                        : no_descriptor ? "Too many open files - "
                                        : "Error reading folder - ";
  message.append(dos_path);
  context_.output.Message(message);
  if (context_.folders_left_out != nullptr) ++*context_.folders_left_out;
}

void Lister::EmitBlock(Reader& reader, Level& level, std::string_view dos_path, std::int64_t here,
                       std::int64_t up, bool dots, std::string& out, bool writer) {
  if (!switches_.bare) {
    if (switches_.subdirectories) out.append("\r\n");
    AppendDirectoryOf(out, dos_path);
    out.append("\r\n");
  }
  const std::uint64_t count = level.entries.size() + (dots ? 2u : 0u);
  if (count == 0) return;
  DirCounts& counts = level.counts;
  if (dots) {
    ShortName dot;
    dot.text[0] = dot.text[1] = '.';
    dot.size = dot.base_size = 1;
    EmitEntry(reader, dot, ".", Entry{0, kAttributeDirectory, 0, here}, dos_path, out, writer);
    dot.size = dot.base_size = 2;
    EmitEntry(reader, dot, "..", Entry{0, kAttributeDirectory, 0, up}, dos_path, out, writer);
    counts.directories += 2;
  }
  if (!switches_.order.empty()) Sort(level);
  for (const Entry& entry : level.entries) {
    EmitEntry(reader, level.short_names[entry.index], level.names.Name(entry.index), entry,
              dos_path, out, writer);
    if (entry.attributes & kAttributeDirectory) {
      ++counts.directories;
    } else {
      ++counts.files;
      counts.bytes += entry.size;
    }
  }
  counts.blocks = 1;
  counts.listed = count;
  if (switches_.bare) return;
  AppendFileCount(out, context_.personality,
                  dos_ ? counts.files + counts.directories : counts.files, counts.bytes);
  if (!switches_.subdirectories)
    AppendFree(out, context_.personality, counts.directories, free_bytes_);
}

void Lister::EmitEntry(Reader& reader, const ShortName& short_name, std::string_view host_name,
                       const Entry& entry, std::string_view dos_path, std::string& out,
                       bool writer) {
  if (switches_.bare && (host_name == "." || host_name == "..")) return;
  std::string_view long_name = host_name;
  if (!IsPrintableAscii(host_name)) {
    reader.long_name.clear();
    AppendHostNameAsCp437(reader.long_name, host_name);
    long_name = reader.long_name;
  }
  const EntryStyle style{context_.personality, switches_.bare, switches_.subdirectories,
                         switches_.lower_case};
  AppendStyledEntry(out, style, short_name, long_name, dos_path,
                    (entry.attributes & kAttributeDirectory) != 0, entry.size,
                    switches_.bare ? ListingTime{} : clock_->Convert(entry.mtime));
  if (writer && out.size() >= kChunk) Flush();
}

// ---- The parallel walk

// The order of the listing: a folder before its sub-folders, sub-folders in walking order.
bool Lister::InPreorder::operator()(const Node* a, const Node* b) const {
  if (a == b) return false;
  const Node* x = a;
  const Node* y = b;
  while (x->depth > y->depth) x = x->parent;
  while (y->depth > x->depth) y = y->parent;
  if (x == y) return a->depth < b->depth;
  while (x->parent != y->parent) {
    x = x->parent;
    y = y->parent;
  }
  return x->position < y->position;
}

// Once the tree shows it is large, workers start listing the folders the writer will need
// next. The folders on the writer's way get nodes, and the sub-folders still to walk there
// become pending.
void Lister::MaybeStartWorkers() {
  if (threads_ < 2 || root_node_ != nullptr || stopped_) return;
  if (entries_met_ < kParallelEntries &&
      std::chrono::steady_clock::now() - walk_start_ < kParallelAfter)
    return;
  std::size_t waiting = 0;
  for (std::size_t j = 0; j < frames_.size(); ++j)
    waiting += levels_[j]->below.size() - frames_[j].next;
  if (waiting < 2) return;
  std::lock_guard lock(mutex_);
  for (std::size_t j = 0; j < frames_.size(); ++j) {
    Node* node = new Node;
    node->state = Node::State::kWriter;
    node->inode = frames_[j].inode;
    node->mtime = frames_[j].mtime;
    if (j == 0) {
      root_node_ = node;
      node->fd.reset(OpenPath(start_path_, kReadFolder));
      if (!node->fd) {
        root_node_ = nullptr;
        delete node;
        return;
      }
    } else {
      Node* parent = frames_[j - 1].node;
      node->parent = parent;
      node->depth = static_cast<std::uint32_t>(j);
      node->position = static_cast<std::uint32_t>(frames_[j - 1].next - 1);
      const Level& above = *levels_[j - 1];
      node->name = above.names.Name(frames_[j].name_index);
      node->short_name = above.short_names[frames_[j].name_index];
      parent->children[node->position] = node;
    }
    frames_[j].node = node;
    const Level& level = *levels_[j];
    node->children.assign(level.below.size(), nullptr);
    for (std::size_t k = frames_[j].next; k < level.below.size(); ++k) {
      Node* child = NewChild(node, level, k);
      node->children[k] = child;
      ++node->unopened;
      pending_.insert(child);
    }
  }
  const bool cold = entries_met_ < kColdEntries && !chosen_threads_;
  const unsigned threads = cold ? ColdThreads(threads_) : threads_;
  for (unsigned n = 1; n < threads; ++n) workers_.emplace_back([this] { Work(); });
}

// The k-th sub-folder of the folder of `parent`, listed in `level`, as a node of its own.
Lister::Node* Lister::NewChild(Node* parent, const Level& level, std::size_t k) {
  Node* child = new Node;
  child->parent = parent;
  child->depth = parent->depth + 1;
  child->position = static_cast<std::uint32_t>(k);
  child->name = level.names.Name(level.below[k]);
  child->short_name = level.short_names[level.below[k]];
  return child;
}

// The sub-folders of a folder just listed become pending. Called with mutex_ held.
void Lister::PostChildren(Node* node, const Level& level) {
  node->children.assign(level.below.size(), nullptr);
  for (std::size_t k = 0; k < level.below.size(); ++k) {
    Node* child = NewChild(node, level, k);
    node->children[k] = child;
    pending_.insert(child);
  }
  node->unopened = level.below.size();
  Release(node);
  for (std::size_t k = 0; k < std::min<std::size_t>(level.below.size(), threads_); ++k)
    work_ready_.notify_one();
}

void Lister::Work() {
  Reader reader(pattern_.get());
  std::vector<Node*> way;
  std::unique_lock lock(mutex_);
  for (;;) {
    work_ready_.wait(lock, [&] { return ending_ || CanTakeMore(); });
    if (ending_) return;
    ListFirstPending(reader, way, lock);
  }
}

bool Lister::CanTakeMore() const {
  return !pending_.empty() && waiting_ < kWaitingBytes;
}

// Takes the pending folder the listing needs first, lists it and hands the result to the
// writer. Called, and returns, with mutex_ held through lock.
void Lister::ListFirstPending(Reader& reader, std::vector<Node*>& way,
                              std::unique_lock<std::mutex>& lock) {
  Node* node = *pending_.begin();
  pending_.erase(pending_.begin());
  node->state = Node::State::kTaken;
  // The nearest folder above with a descriptor, and the way down from it.
  way.assign(1, node);
  Node* base = node->parent;
  while (!base->fd) {
    way.push_back(base);
    base = base->parent;
  }
  ++base->pins;
  // Far from a folder with a descriptor: the parent is opened first and keeps its
  // descriptor for its other sub-folders.
  Node* const parent = node->parent;
  const bool open_parent = way.size() > 1 && parent->unopened > 1 && held_ < budget_;
  lock.unlock();
  UniqueFd parent_fd(open_parent ? OpenWay(base->fd.get(), way, 1) : -1);
  try {
    if (parent_fd)
      ListOnWorker(reader, *node, parent_fd.get(), {node});
    else
      ListOnWorker(reader, *node, base->fd.get(), way);
  } catch (...) {
    node->by_writer = true;  // out of memory: the writer tries it itself
    node->fd.reset();
  }
  lock.lock();
  --base->pins;
  Release(base);
  if (parent_fd && !parent->fd) {
    parent->fd = std::move(parent_fd);
    ++held_;
  }
  --parent->unopened;
  Release(parent);
  if (node->fd && held_ >= budget_) node->fd.reset();
  if (node->fd) ++held_;
  if (node->level != nullptr && !node->by_writer && node->read_error == 0 &&
      !node->level->stopped) {
    PostChildren(node, *node->level);
    node->weight = node->level->text.size() + node->level->names.size() * 48;
    waiting_ += node->weight;
  } else if (node->fd) {
    node->fd.reset();
    --held_;
  }
  node->state = Node::State::kDone;
  listing_done_.notify_all();
}

// Opens the folder way[stop] below the folder open at base, way[0] being the folder wanted
// and way.back() a sub-folder of base: in one call that follows no link, crosses no mount
// and stays below base, or one component at a time where the system has no such call.
int Lister::OpenWay(int base, const std::vector<Node*>& way, std::size_t stop) {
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

// Opens the folder of node by the way down from base_fd and lists it into the node's level
// and text.
void Lister::ListOnWorker(Reader& reader, Node& node, int base_fd, const std::vector<Node*>& way) {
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
  struct stat info {};
  if (fstat(fd.get(), &info) != 0) {
    node.open_error = ENOENT;
    return;
  }
  node.inode = info.st_ino;
  node.mtime = info.st_mtim.tv_sec;
  bool above = false;
  for (const Node* up = node.parent; up != nullptr && !above; up = up->parent)
    above = up->inode == info.st_ino;
  if (info.st_dev != device_ || above) {
    node.skip = true;
    return;
  }
  std::string dos_path;
  std::size_t length = start_dos_.size();
  for (const Node* up = &node; up->parent != nullptr; up = up->parent)
    length += 1 + up->short_name.size;
  dos_path.resize(length);
  std::size_t end = length;
  for (const Node* up = &node; up->parent != nullptr; up = up->parent) {
    const std::string_view name = up->short_name.view();
    end -= name.size();
    std::copy(name.begin(), name.end(), dos_path.begin() + static_cast<std::ptrdiff_t>(end));
    dos_path[--end] = '\\';
  }
  std::copy(start_dos_.begin(), start_dos_.end(), dos_path.begin());
  if (start_dos_.back() == '\\') dos_path.erase(start_dos_.size(), 1);
  node.level = std::make_unique<Level>();
  Level& level = *node.level;
  const Listed listed = ListFolder(reader, fd.get(), level, dos_path, node.mtime,
                                   node.parent->mtime, false, level.text, false, kLargeFolder);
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
void Lister::Release(Node* node) {
  if (node == root_node_ || !node->fd || node->unopened > 0 || node->pins > 0) return;
  node->fd.reset();
  --held_;
}

// A folder the writer is done with; every folder below it is gone already.
void Lister::FreeNode(Node* node) {
  if (node == nullptr) return;
  std::lock_guard lock(mutex_);
  if (node->parent != nullptr) node->parent->children[node->position] = nullptr;
  if (node->fd) --held_;
  delete node;
}

// Ends the workers and frees every node left (after a signal, or a failed write).
void Lister::StopWorkers() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
  pending_.clear();
  std::vector<Node*> left;
  if (root_node_ != nullptr) left.push_back(root_node_);
  root_node_ = nullptr;
  while (!left.empty()) {
    Node* node = left.back();
    left.pop_back();
    for (Node* child : node->children) {
      if (child != nullptr) left.push_back(child);
    }
    delete node;
  }
  for (Frame& frame : frames_) frame.node = nullptr;
}

void Lister::Sort(Level& level) const {
  const std::string& keys = switches_.order;
  const auto compare = [&](const Entry& a, const Entry& b) {
    return OrdersBefore(keys, {level.short_names[a.index], a.attributes, a.size, a.mtime},
                        {level.short_names[b.index], b.attributes, b.size, b.mtime});
  };
  std::stable_sort(level.entries.begin(), level.entries.end(), compare);
}

void Lister::Flush() {
  HandOn(out_, context_.output);
}

void Lister::Fail(std::string_view message) {
  HandOnThenSay(out_, context_.output, message);
}

// Where the listing starts and what it selects there: a whole folder, a pattern, or one file.
HostPath Lister::Locate(std::string_view target) {
  const TargetSplit split = SplitTarget(target);
  if (HasWildcards(split.last)) {
    select_ = DirSelect::kPattern;
    pattern_ = std::make_unique<DosPattern>(split.last);
    return Resolve(context_.drives, target.substr(0, split.cut), ResolveDisplay::kShortNames);
  }
  HostPath where = Resolve(context_.drives, target, ResolveDisplay::kShortNames);
  struct stat info {};
  const bool folder = where.found && StatPath(where.path, info) && S_ISDIR(info.st_mode);
  const std::optional<DirSelect> select =
      SelectFor(split, where.found, folder, switches_.subdirectories);
  if (select == DirSelect::kAll) return where;
  if (!select) {
    where.found = false;
    return where;
  }
  select_ = *select;
  if (select_ == DirSelect::kOneName)
    one_name_ = where.path.substr(where.path.rfind('/') + 1);
  else
    pattern_ = std::make_unique<DosPattern>(split.last);
  where.found = where.parent_found;
  if (where.found) {
    where.path.resize(std::max<std::size_t>(where.path.rfind('/'), 1));
    where.display.resize(std::max<std::size_t>(where.display.rfind('\\'), 3));
  }
  return where;
}

void Lister::Run(std::string_view target) {
  HostPath where = Locate(target);
  if (!where.drive_found) return Fail(kInvalidDriveMessage);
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
  if (!switches_.bare)
    AppendHeader(out_, where.drive, known ? VolumeSerial(volume, volume_info.st_dev) : 0);
  if (!where.found) return Fail("Path not found");
  free_bytes_ = known ? static_cast<std::uint64_t>(volume.f_bavail) * volume.f_frsize : 0;
  UniqueFd fd(OpenPath(where.path, kReadFolder));
  if (!fd) return Fail(errno == EACCES || errno == EPERM ? "Access denied" : "Path not found");
  device_ = folder.st_dev;
  start_path_ = where.path;
  path_ = where.display;
  Walk(std::move(fd), folder, where.path.size() <= root.size());
  CloseFrom(0);
  if (unreadable_) return Fail("Access denied");
  if (stopped_) return Flush();
  EndListing(out_, context_.output, context_.personality, switches_.subdirectories, switches_.bare,
             totals_, free_bytes_);
}

}  // namespace

void Dir(CommandContext& context, std::string_view arguments) {
  const char* preset = std::getenv("DIRCMD");
  const DirArguments parsed = ParseDirArguments(preset != nullptr ? preset : "", arguments);
  for (const std::string& line : parsed.errors) context.output.Message(line);
  if (!parsed.errors.empty()) return;
  if (parsed.switches.help) return context.output.Out(kHelp);
  if (FatDir(context, parsed.switches, parsed.target)) return;
  Lister(context, parsed.switches).Run(parsed.target);
}

}  // namespace host
