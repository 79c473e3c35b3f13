// The emulated DIR: its switches, the target's resolution and the listing of the host tree.
#include "host/dos_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "host/cp437.h"
#include "host/dir_layout.h"
#include "host/dir_order.h"
#include "host/dos_commands.h"
#include "host/drive_table.h"
#include "host/fat_dir.h"
#include "host/short_names.h"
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

char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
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

// "C:\DATA\LONGNA~1": the short names of a host folder's components below the drive's root.
std::string DisplayPath(char drive, const std::string& root, std::string_view host_path) {
  std::string dos = {drive, ':', '\\'};
  host_path.remove_prefix(std::min(root.size(), host_path.size()));
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  NameList names;
  std::vector<ShortName> short_names;
  ShortNamer namer;
  std::size_t start = 0;
  while (start < host_path.size()) {
    std::size_t end = host_path.find('/', start);
    if (end == std::string_view::npos) end = host_path.size();
    const std::string component(host_path.substr(start, end - start));
    start = end + 1;
    if (component.empty()) continue;
    ShortName shown = ShortNameOf(component);
    if (fd >= 0 && ReadDirectory(fd, names)) {
      namer.Assign(names, short_names);
      for (std::size_t i = 0; i < names.size(); ++i) {
        if (names.Name(i) == component) shown = short_names[i];
      }
    }
    if (dos.back() != '\\') dos += '\\';
    dos.append(shown.view());
    const int next =
        fd >= 0 ? openat(fd, component.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (fd >= 0) close(fd);
    fd = next;
  }
  if (fd >= 0) close(fd);
  return dos;
}

// An open descriptor, closed however the walk leaves its level (a failed write raises).
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

bool IsPrintableAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

class Lister {
 public:
  Lister(CommandContext& context, const DirSwitches& switches)
      : context_(context),
        switches_(switches),
        dos_(context.personality == Personality::kMsDos622) {
    out_.reserve(kChunk + 4096);
  }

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
  // What one directory of the walk holds; one per depth, reused from directory to directory.
  struct Level {
    NameList names;
    std::vector<ShortName> short_names;
    std::vector<Entry> entries;
    std::vector<std::uint32_t> below;
    ino_t inode = 0;  // of the folder, to notice a folder mounted inside itself
  };

  Level& LevelAt(std::size_t depth);
  bool Interrupted();
  bool Chooses(const Level& level, std::size_t i) const;
  bool Passes(unsigned attributes) const;
  void Describe(int fd, const char* name, const struct stat& info, Entry& entry) const;
  void Walk(int fd, std::size_t depth, bool at_root);
  void WalkBelow(int fd, std::size_t depth, const Level& level);
  bool IsAncestor(ino_t inode, std::size_t depth) const;
  void EmitBlock(int fd, Level& level, bool dots);
  void EmitEntry(const ShortName& short_name, std::string_view host_name, const Entry& entry);
  void Sort(Level& level) const;
  void Flush();
  void Fail(std::string_view message);

  CommandContext& context_;
  const DirSwitches& switches_;
  const bool dos_;
  Select select_ = Select::kAll;
  std::unique_ptr<DosPattern> pattern_;
  std::string one_name_;
  std::string path_;  // the DOS path of the directory being listed
  dev_t device_ = 0;
  std::uint64_t free_bytes_ = 0;
  std::vector<std::unique_ptr<Level>> levels_;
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

void Lister::Walk(int fd, std::size_t depth, bool at_root) {
  Level& level = LevelAt(depth);
  struct stat self {};
  level.inode = fstat(fd, &self) == 0 ? self.st_ino : 0;
  if (!ReadDirectory(fd, level.names)) {
    if (depth == 0) unreadable_ = true;
    return;
  }
  namer_.Assign(level.names, level.short_names);
  level.entries.clear();
  level.below.clear();
  const bool walk_hidden = (switches_.excluded & kAttributeHidden) == 0;
  for (std::size_t i = 0; i < level.names.size(); ++i) {
    if (Interrupted()) return;
    const std::string_view name = level.names.Name(i);
    const bool hidden = name[0] == '.';
    const bool chosen = Chooses(level, i);
    const unsigned char type = level.names.Type(i);
    const bool walk = switches_.subdirectories && (type == DT_DIR || type == DT_UNKNOWN) &&
                      (walk_hidden || !hidden);
    if (!chosen && !walk) continue;
    struct stat info {};
    if (fstatat(fd, name.data(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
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
  if (!level.entries.empty() || dots || !switches_.subdirectories) EmitBlock(fd, level, dots);
  WalkBelow(fd, depth, level);
}

// A folder bound onto one of its own sub-folders would otherwise be walked without end.
bool Lister::IsAncestor(ino_t inode, std::size_t depth) const {
  for (std::size_t i = 0; i <= depth; ++i) {
    if (levels_[i]->inode == inode) return true;
  }
  return false;
}

void Lister::WalkBelow(int fd, std::size_t depth, const Level& level) {
  for (const std::uint32_t i : level.below) {
    if (stopped_) return;
    const std::string_view name = level.names.Name(i);
    const Descriptor child(
        openat(fd, name.data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (child.get() < 0) continue;  // unreadable or gone: the walk goes on
    struct stat info {};
    if (fstat(child.get(), &info) == 0 && info.st_dev == device_ &&
        !IsAncestor(info.st_ino, depth)) {
      const std::size_t length = path_.size();
      if (path_.back() != '\\') path_ += '\\';
      path_.append(level.short_names[i].view());
      Walk(child.get(), depth + 1, false);
      path_.resize(length);
    }
  }
}

void Lister::Sort(Level& level) const {
  const std::string& keys = switches_.order;
  const auto compare = [&](const Entry& a, const Entry& b) {
    return OrdersBefore(keys, {level.short_names[a.index], a.attributes, a.size, a.mtime},
                        {level.short_names[b.index], b.attributes, b.size, b.mtime});
  };
  std::stable_sort(level.entries.begin(), level.entries.end(), compare);
}

void Lister::EmitBlock(int fd, Level& level, bool dots) {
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
    struct stat here {};
    struct stat up {};
    fstat(fd, &here);
    if (fstatat(fd, "..", &up, 0) != 0) up = here;
    ShortName dot;
    dot.text[0] = dot.text[1] = '.';
    dot.size = dot.base_size = 1;
    EmitEntry(dot, ".", Entry{0, kAttributeDirectory, 0, here.st_mtim.tv_sec});
    dot.size = dot.base_size = 2;
    EmitEntry(dot, "..", Entry{0, kAttributeDirectory, 0, up.st_mtim.tv_sec});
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
    return Resolve(context_.drives, target.substr(0, cut));
  }
  HostPath where = Resolve(context_.drives, target);
  struct stat info {};
  if (where.found && stat(where.path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return where;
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
  if (where.found) where.path.resize(std::max<std::size_t>(where.path.rfind('/'), 1));
  return where;
}

void Lister::Run(std::string_view target) {
  HostPath where = Locate(target);
  if (!where.drive_found) return Fail(kInvalidDriveMessage);
  struct stat folder {};
  if (where.found && (stat(where.path.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)))
    where.found = false;
  const std::string& root = context_.drives.Root(where.drive);
  const std::string& volume_path = where.found ? where.path : root;
  struct statvfs volume {};
  struct stat volume_info {};
  const bool known =
      statvfs(volume_path.c_str(), &volume) == 0 && stat(volume_path.c_str(), &volume_info) == 0;
  if (!switches_.bare)
    AppendHeader(out_, where.drive, known ? VolumeSerial(volume, volume_info.st_dev) : 0);
  if (!where.found) return Fail("Path not found");
  free_bytes_ = known ? static_cast<std::uint64_t>(volume.f_bavail) * volume.f_frsize : 0;
  {
    const Descriptor fd(open(where.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
      return Fail(errno == EACCES || errno == EPERM ? "Access denied" : "Path not found");
    device_ = folder.st_dev;
    path_ = DisplayPath(where.drive, root, where.path);
    Walk(fd.get(), 0, where.path.size() <= root.size());
  }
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
  if (FatDir(context, parsed.switches, parsed.target)) return;
  Lister(context, parsed.switches).Run(parsed.target);
}

}  // namespace host
