// The emulated DIR: its switches, the target's resolution and the listing of the host tree.
#include "host/dos_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "host/cp437.h"
#include "host/dir_layout.h"
#include "host/dos_commands.h"
#include "host/drive_table.h"
#include "host/short_names.h"
#include "host/unique_fd.h"
#include "host/volume_serial.h"
#include "host/wildcard.h"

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

// ---- Switches and target

bool IsSeparator(char c) {
  return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '=';
}

unsigned AttributeBit(char letter) {
  switch (letter) {
    case 'D': return kAttributeDirectory;
    case 'H': return kAttributeHidden;
    case 'S': return kAttributeSystem;
    case 'R': return kAttributeReadOnly;
    case 'A': return kAttributeArchive;
    default: return 0;
  }
}

bool ParseAttributes(std::string_view letters, DirSwitches& switches) {
  if (!letters.empty() && letters[0] == ':') letters.remove_prefix(1);
  unsigned required = 0;
  unsigned excluded = 0;
  bool negate = false;
  for (char letter : letters) {
    if (letter == '-' && !negate) {
      negate = true;
      continue;
    }
    const unsigned bit = AttributeBit(letter);
    if (bit == 0) return false;
    (negate ? excluded : required) |= bit;
    negate = false;
  }
  if (negate) return false;
  switches.required = required;
  switches.excluded = excluded;
  return true;
}

bool ParseOrder(std::string_view keys, DirSwitches& switches) {
  if (!keys.empty() && keys[0] == ':') keys.remove_prefix(1);
  if (keys.empty()) keys = "GN";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == '-' && i + 1 < keys.size() && keys[i + 1] != '-') continue;
    if (std::string_view("NESDG").find(keys[i]) == std::string_view::npos) return false;
  }
  switches.order = keys;
  return true;
}

// One switch without its "/", as typed.
bool ApplySwitch(std::string_view typed, DirSwitches& switches) {
  std::string word;
  for (char c : typed) word += UpperAscii(c);
  std::string_view text = word;
  if (text == "?") {
    switches.help = true;
    return true;
  }
  const bool minus = !text.empty() && text[0] == '-';
  if (minus) text.remove_prefix(1);
  if (text.empty()) return false;
  const char letter = text[0];
  const std::string_view rest = text.substr(1);
  if (letter == 'A' && !minus) return ParseAttributes(rest, switches);
  if (letter == 'O' && !minus) return ParseOrder(rest, switches);
  if (!rest.empty()) return false;
  switch (letter) {
    case 'A':
      switches.required = 0;
      switches.excluded = kAttributeHidden | kAttributeSystem;
      return true;
    case 'O': switches.order.clear(); return true;
    case 'S': switches.subdirectories = !minus; return true;
    case 'B': switches.bare = !minus; return true;
    case 'L': switches.lower_case = !minus; return true;
    case 'W':
    case 'P':
    case 'V': return true;
    default: return false;
  }
}

void Scan(std::string_view text, bool preset, bool& target_seen, DirArguments& result) {
  std::size_t i = 0;
  while (i < text.size() && result.errors.empty()) {
    if (IsSeparator(text[i])) {
      ++i;
      continue;
    }
    if (text[i] == '/') {
      std::size_t end = i + 1;
      while (end < text.size() && !IsSeparator(text[end]) && text[end] != '/' && text[end] != '"')
        ++end;
      const std::string_view typed = text.substr(i + 1, end - i - 1);
      if (!ApplySwitch(typed, result.switches)) {
        result.errors.push_back("Invalid switch - /" + std::string(typed));
        if (preset) result.errors.emplace_back("(Error occurred in environment variable)");
      }
      i = end;
      continue;
    }
    std::string word;
    bool quoted = false;
    for (; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '"')
        quoted = !quoted;
      else if (!quoted && (IsSeparator(c) || c == '/'))
        break;
      else
        word += c;
    }
    if (preset) continue;  // the preset holds switches only
    if (target_seen) result.errors.push_back("Too many parameters - " + word);
    target_seen = true;
    result.target = std::move(word);
  }
}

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

// How many folders the walk keeps open at once: a few dozen, and never more than a quarter of
// what the process may open, so that a deep tree is walked whatever the limit.
std::size_t DescriptorBudget() {
  rlimit limit{};
  std::size_t budget = 64;
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    budget = std::min<std::size_t>(budget, static_cast<std::size_t>(limit.rlim_cur / 4));
  return std::max<std::size_t>(budget, 2);
}

class Lister {
 public:
  Lister(CommandContext& context, const DirSwitches& switches)
      : context_(context),
        switches_(switches),
        dos_(context.personality == Personality::kMsDos622),
        budget_(DescriptorBudget()) {
    out_.reserve(kChunk + 4096);
  }
  ~Lister() { CloseFrom(0); }
  Lister(const Lister&) = delete;
  Lister& operator=(const Lister&) = delete;

  void Run(std::string_view target);

 private:
  HostPath Locate(std::string_view target);
  enum class Select { kAll, kPattern, kOneName };
  struct Entry {
    std::uint32_t index;
    unsigned attributes;
    std::uint64_t size;
    std::int64_t mtime;
  };
  // What one folder of the walk holds; one per depth, reused from folder to folder.
  struct Level {
    NameList names;
    std::vector<ShortName> short_names;
    std::vector<Entry> entries;
    std::vector<std::uint32_t> below;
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
  };

  Level& LevelAt(std::size_t depth);
  bool Interrupted();
  bool Chooses(const Level& level, std::size_t i) const;
  bool Passes(unsigned attributes) const;
  void Describe(int fd, const char* name, const struct stat& info, Entry& entry) const;
  void Walk(UniqueFd fd, const struct stat& start, bool at_root);
  bool List(std::size_t depth, bool at_root);
  void Descend(std::size_t depth, std::uint32_t i);
  int OpenChild(std::size_t depth, const char* name);
  void Pop();
  bool EnsureOpen(std::size_t depth);
  void KeepWithinBudget();
  void CloseFrom(std::size_t depth);
  void CloseBelow(std::size_t depth);
  bool IsAncestor(ino_t inode) const;
  void LeftOut(std::string_view dos_path, int error);
  void EmitBlock(std::size_t depth, Level& level, bool dots);
  void EmitEntry(const ShortName& short_name, std::string_view host_name, const Entry& entry);
  void Sort(Level& level) const;
  void Flush();
  void Fail(std::string_view message);

  CommandContext& context_;
  const DirSwitches& switches_;
  const bool dos_;
  std::size_t budget_;
  Select select_ = Select::kAll;
  std::unique_ptr<DosPattern> pattern_;
  std::string one_name_;
  std::string start_path_;  // the host path of the folder the walk starts in
  std::string path_;        // the DOS path of the folder being listed
  dev_t device_ = 0;
  std::uint64_t free_bytes_ = 0;
  std::vector<std::unique_ptr<Level>> levels_;
  std::vector<Frame> frames_;
  std::size_t lowest_open_ = 0;  // frames from here to the deepest hold a descriptor
  ShortNamer namer_;
  LocalClock clock_;
  std::string out_;
  std::string long_name_;
  unsigned counter_ = 0;
  bool stopped_ = false;
  bool unreadable_ = false;
  std::uint64_t blocks_ = 0;
  std::uint64_t listed_ = 0;
  std::uint64_t total_files_ = 0;
  std::uint64_t total_directories_ = 0;
  std::uint64_t total_bytes_ = 0;
};

Lister::Level& Lister::LevelAt(std::size_t depth) {
  while (levels_.size() <= depth) levels_.push_back(std::make_unique<Level>());
  return *levels_[depth];
}

bool Lister::Interrupted() {
  if (++counter_ % kInterruptStride == 0 && context_.interrupted != nullptr &&
      *context_.interrupted != 0) {
    stopped_ = true;
  }
  return stopped_;
}

bool Lister::Chooses(const Level& level, std::size_t i) const {
  switch (select_) {
    case Select::kAll: return true;
    case Select::kOneName: return level.names.Name(i) == one_name_;
    case Select::kPattern: break;
  }
  const ShortName& short_name = level.short_names[i];
  if (dos_) return pattern_->MatchesShort(short_name);
  return pattern_->MatchesLong(level.names.Name(i)) ||
         (pattern_->FitsShortForm() && pattern_->MatchesShort(short_name));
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

// Depth first without recursion: frames_ is the way from the start folder down to the folder
// being listed, each folder's block comes before those of its sub-folders.
void Lister::Walk(UniqueFd fd, const struct stat& start, bool at_root) {
  frames_.push_back(Frame{std::move(fd), path_.size(), 0, start.st_ino, start.st_mtim.tv_sec, 0});
  lowest_open_ = 0;
  if (!List(0, at_root)) {
    unreadable_ = true;
    return;
  }
  while (!frames_.empty() && !stopped_) {
    const std::size_t depth = frames_.size() - 1;
    Frame& top = frames_[depth];
    const Level& level = *levels_[depth];
    if (top.next == level.below.size()) {
      Pop();
      continue;
    }
    Descend(depth, level.below[top.next++]);
  }
}

// Reads the folder of frames_[depth] (open) and writes its block. False when it cannot be
// read, with errno set.
bool Lister::List(std::size_t depth, bool at_root) {
  Level& level = LevelAt(depth);
  const int fd = frames_[depth].fd.get();
  level.entries.clear();
  level.below.clear();
  if (Interrupted()) return true;
  if (!ReadDirectory(fd, level.names)) return false;
  namer_.Assign(level.names, level.short_names);
  const bool walk_hidden = (switches_.excluded & kAttributeHidden) == 0;
  int blind = 0;  // why entries could not be looked at
  for (std::size_t i = 0; i < level.names.size(); ++i) {
    if (Interrupted()) return true;
    const std::string_view name = level.names.Name(i);
    const bool hidden = name[0] == '.';
    const bool chosen = Chooses(level, i);
    const unsigned char type = level.names.Type(i);
    const bool walk = switches_.subdirectories && (type == DT_DIR || type == DT_UNKNOWN) &&
                      (walk_hidden || !hidden);
    if (!chosen && !walk) continue;
    struct stat info {};
    if (fstatat(fd, name.data(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) blind = errno;  // else gone meanwhile
      continue;
    }
    if (walk && S_ISDIR(info.st_mode)) level.below.push_back(static_cast<std::uint32_t>(i));
    if (!chosen) continue;
    Entry entry{static_cast<std::uint32_t>(i), 0, 0, 0};
    Describe(fd, name.data(), info, entry);
    if (hidden) entry.attributes |= kAttributeHidden;
    if (Passes(entry.attributes)) level.entries.push_back(entry);
  }
  const bool dots =
      !at_root &&
      (select_ == Select::kAll || (select_ == Select::kPattern && pattern_->MatchesEverything())) &&
      Passes(kAttributeDirectory);
  if (!level.entries.empty() || dots || !switches_.subdirectories)
    EmitBlock(depth, level, dots);
  if (blind != 0) LeftOut(path_, blind);
  return true;
}

void Lister::Descend(std::size_t depth, std::uint32_t i) {
  if (!EnsureOpen(depth)) return;
  const Level& level = *levels_[depth];
  const std::string_view name = level.names.Name(i);
  UniqueFd child(OpenChild(depth, name.data()));
  const std::size_t length = path_.size();
  if (path_.back() != '\\') path_ += '\\';
  path_.append(level.short_names[i].view());
  if (!child) {
    if (errno != ENOENT && errno != ENOTDIR) LeftOut(path_, errno);  // else gone meanwhile
    path_.resize(length);
    return;
  }
  struct stat info {};
  if (fstat(child.get(), &info) != 0 || info.st_dev != device_ || IsAncestor(info.st_ino)) {
    path_.resize(length);
    return;
  }
  frames_.push_back(Frame{std::move(child), length, i, info.st_ino, info.st_mtim.tv_sec, 0});
  KeepWithinBudget();
  if (!List(depth + 1, false)) {
    LeftOut(path_, errno);
    levels_[depth + 1]->below.clear();
  }
}

// Opens a sub-folder of frames_[depth]; when the process has no descriptor left, the walk
// gives back every one but that folder's and tries once more with a smaller budget.
int Lister::OpenChild(std::size_t depth, const char* name) {
  const int flags = kReadFolder | O_NOFOLLOW;
  int fd = openat(frames_[depth].fd.get(), name, flags);
  if (fd < 0 && (errno == EMFILE || errno == ENFILE) && lowest_open_ < depth) {
    budget_ = std::max<std::size_t>(2, (depth + 1 - lowest_open_) / 2);
    CloseBelow(depth);
    fd = openat(frames_[depth].fd.get(), name, flags);
  }
  return fd;
}

// Leaves the deepest folder. Its parent, when closed, is opened again through ".." while the
// child is still open, so the way up a deep chain costs one open per level.
void Lister::Pop() {
  const Frame done = std::move(frames_.back());
  frames_.pop_back();
  path_.resize(done.path_length);
  if (!frames_.empty() && !frames_.back().fd && done.fd) {
    Frame& parent = frames_.back();
    UniqueFd up(openat(done.fd.get(), "..", kReadFolder));
    struct stat info {};
    if (up && fstat(up.get(), &info) == 0 && info.st_ino == parent.inode &&
        info.st_dev == device_) {
      parent.fd = std::move(up);
      lowest_open_ = frames_.size() - 1;
    }
  }
  lowest_open_ = std::min(lowest_open_, frames_.size());
  if (!frames_.empty() && !frames_.back().fd) lowest_open_ = frames_.size();
}

// Gives frames_[depth] its descriptor again, opening the folders from the nearest open one
// (or the start folder by its path) and checking that each is still the folder it was. A
// folder moved meanwhile is said, and the walk goes on without what is left below it.
bool Lister::EnsureOpen(std::size_t depth) {
  if (frames_[depth].fd) return true;
  std::size_t from = std::min(lowest_open_, depth);
  while (from > 0 && !frames_[from - 1].fd) --from;
  for (std::size_t j = from; j <= depth; ++j) {
    Frame& frame = frames_[j];
    UniqueFd fd(j == 0 ? OpenPath(start_path_, kReadFolder)
                       : openat(frames_[j - 1].fd.get(),
                                levels_[j - 1]->names.Name(frame.name_index).data(),
                                kReadFolder | O_NOFOLLOW));
    struct stat info {};
    if (!fd || fstat(fd.get(), &info) != 0 || info.st_ino != frame.inode ||
        info.st_dev != device_) {
      const int error = fd ? ENOENT : errno;
      CloseFrom(from);
      LeftOut(path_, error);
      frames_[depth].next = levels_[depth]->below.size();
      return false;
    }
    frame.fd = std::move(fd);
    lowest_open_ = std::min(lowest_open_, j);
  }
  KeepWithinBudget();
  return true;
}

void Lister::KeepWithinBudget() {
  while (frames_.size() - lowest_open_ > budget_) {
    frames_[lowest_open_++].fd.reset();
  }
}

void Lister::CloseFrom(std::size_t depth) {
  for (std::size_t j = depth; j < frames_.size(); ++j) frames_[j].fd.reset();
  lowest_open_ = frames_.size();
}

void Lister::CloseBelow(std::size_t depth) {
  for (std::size_t j = 0; j < depth; ++j) frames_[j].fd.reset();
  lowest_open_ = depth;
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
  std::string message = refused ? "Access denied - " : "Error reading folder - ";
  message.append(dos_path);
  context_.output.Message(message);
  if (context_.folders_left_out != nullptr) ++*context_.folders_left_out;
}

void Lister::Sort(Level& level) const {
  const std::string& keys = switches_.order;
  const auto compare = [&](const Entry& a, const Entry& b) {
    const ShortName& x = level.short_names[a.index];
    const ShortName& y = level.short_names[b.index];
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const bool reverse = keys[k] == '-';
      if (reverse) ++k;
      int order = 0;
      switch (keys[k]) {
        case 'N': order = x.base().compare(y.base()); break;
        case 'E': order = x.extension().compare(y.extension()); break;
        case 'S': order = a.size < b.size ? -1 : (a.size > b.size ? 1 : 0); break;
        case 'D': order = a.mtime < b.mtime ? -1 : (a.mtime > b.mtime ? 1 : 0); break;
        case 'G':
          order = static_cast<int>(b.attributes & kAttributeDirectory) -
                  static_cast<int>(a.attributes & kAttributeDirectory);
          break;
        default: break;
      }
      if (order != 0) return reverse ? order > 0 : order < 0;
    }
    return false;
  };
  std::stable_sort(level.entries.begin(), level.entries.end(), compare);
}

void Lister::EmitBlock(std::size_t depth, Level& level, bool dots) {
  if (!switches_.bare) {
    if (switches_.subdirectories) out_.append("\r\n");
    AppendDirectoryOf(out_, path_);
    out_.append("\r\n");
  }
  const std::uint64_t count = level.entries.size() + (dots ? 2u : 0u);
  if (count == 0) return;
  std::uint64_t files = 0;
  std::uint64_t directories = 0;
  std::uint64_t bytes = 0;
  if (dots) {
    const std::int64_t here = frames_[depth].mtime;
    std::int64_t up = here;
    struct stat parent {};
    if (depth > 0)
      up = frames_[depth - 1].mtime;
    else if (fstatat(frames_[0].fd.get(), "..", &parent, 0) == 0)
      up = parent.st_mtim.tv_sec;
    ShortName dot;
    dot.text[0] = dot.text[1] = '.';
    dot.size = dot.base_size = 1;
    EmitEntry(dot, ".", Entry{0, kAttributeDirectory, 0, here});
    dot.size = dot.base_size = 2;
    EmitEntry(dot, "..", Entry{0, kAttributeDirectory, 0, up});
    directories += 2;
  }
  if (!switches_.order.empty()) Sort(level);
  for (const Entry& entry : level.entries) {
    EmitEntry(level.short_names[entry.index], level.names.Name(entry.index), entry);
    if (entry.attributes & kAttributeDirectory) {
      ++directories;
    } else {
      ++files;
      bytes += entry.size;
    }
  }
  ++blocks_;
  listed_ += count;
  total_files_ += files;
  total_directories_ += directories;
  total_bytes_ += bytes;
  if (switches_.bare) return;
  AppendFileCount(out_, context_.personality, dos_ ? files + directories : files, bytes);
  if (!switches_.subdirectories) AppendFree(out_, context_.personality, directories, free_bytes_);
}

void Lister::EmitEntry(const ShortName& short_name, std::string_view host_name,
                       const Entry& entry) {
  if (switches_.bare && (host_name == "." || host_name == "..")) return;
  std::array<char, 12> lower;
  std::string_view shown = short_name.view();
  if (switches_.lower_case) {
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const char c = shown[i];
      lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    shown = std::string_view(lower.data(), shown.size());
  }
  std::string_view long_name = host_name;
  if (!IsPrintableAscii(host_name)) {
    long_name_.clear();
    AppendHostNameAsCp437(long_name_, host_name);
    long_name = long_name_;
  }
  if (switches_.bare) {
    if (switches_.subdirectories) {
      out_.append(path_);
      if (path_.back() != '\\') out_ += '\\';
    }
    out_.append(dos_ ? shown : long_name);
    out_.append("\r\n");
  } else {
    EntryLine line;
    line.base = shown.substr(0, short_name.base_size);
    line.extension =
        short_name.size > short_name.base_size ? shown.substr(short_name.base_size + 1u) : "";
    line.directory = (entry.attributes & kAttributeDirectory) != 0;
    line.size = entry.size;
    line.time = clock_.Convert(entry.mtime);
    line.long_name = long_name;
    AppendEntry(out_, context_.personality, line);
  }
  if (out_.size() >= kChunk) Flush();
}

void Lister::Flush() {
  if (out_.empty()) return;
  context_.output.Out(out_);
  out_.clear();
}

void Lister::Fail(std::string_view message) {
  Flush();
  context_.output.Message(message);
}

// Where the listing starts and what it selects there: a whole folder, a pattern, or one file.
HostPath Lister::Locate(std::string_view target) {
  const std::size_t after_drive = target.size() >= 2 && target[1] == ':' ? 2 : 0;
  std::size_t cut = target.find_last_of("\\/");
  cut = cut == std::string_view::npos || cut < after_drive ? after_drive : cut + 1;
  const std::string_view last = target.substr(cut);
  if (HasWildcards(last)) {
    select_ = Select::kPattern;
    pattern_ = std::make_unique<DosPattern>(last);
    return Resolve(context_.drives, target.substr(0, cut), ResolveDisplay::kShortNames);
  }
  HostPath where = Resolve(context_.drives, target, ResolveDisplay::kShortNames);
  struct stat info {};
  if (where.found && StatPath(where.path, info) && S_ISDIR(info.st_mode)) return where;
  // "C:\DATA\" names a folder, like "C:\DATA\*.*": a file or a missing name there is a path
  // that is not found.
  if (last.empty() && cut > after_drive) {
    where.found = false;
    return where;
  }
  if (where.found && !switches_.subdirectories) {
    select_ = Select::kOneName;
    one_name_ = where.path.substr(where.path.rfind('/') + 1);
  } else {
    // With /S a name is searched for in every folder of the tree, as DOS does.
    select_ = Select::kPattern;
    pattern_ = std::make_unique<DosPattern>(last);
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
  if (!where.drive_found) return Fail(kInvalidDriveMessage);
  struct stat folder {};
  if (where.found && (!StatPath(where.path, folder) || !S_ISDIR(folder.st_mode)))
    where.found = false;
  const std::string& root = context_.drives.Root(where.drive);
  const std::string& volume_path = where.found ? where.path : root;
  struct statvfs volume {};
  struct stat volume_info {};
  bool known = false;
  if (const UniqueFd volume_fd(OpenPath(volume_path, O_PATH | O_CLOEXEC)); volume_fd.get() >= 0)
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
  if (switches_.subdirectories && blocks_ > 0 && !switches_.bare) {
    out_.append("\r\nTotal files listed:\r\n");
    AppendFileCount(out_, context_.personality,
                    dos_ ? total_files_ + total_directories_ : total_files_, total_bytes_);
    AppendFree(out_, context_.personality, total_directories_, free_bytes_);
  }
  if (listed_ == 0) return Fail("File not found");
  Flush();
}

}  // namespace

DirArguments ParseDirArguments(std::string_view dircmd, std::string_view arguments) {
  DirArguments result;
  bool target_seen = false;
  Scan(dircmd, true, target_seen, result);
  if (result.errors.empty()) Scan(arguments, false, target_seen, result);
  return result;
}

void Dir(CommandContext& context, std::string_view arguments) {
  const char* preset = std::getenv("DIRCMD");
  const DirArguments parsed = ParseDirArguments(preset != nullptr ? preset : "", arguments);
  for (const std::string& line : parsed.errors) context.output.Message(line);
  if (!parsed.errors.empty()) return;
  if (parsed.switches.help) return context.output.Out(kHelp);
  Lister(context, parsed.switches).Run(parsed.target);
}

}  // namespace host
