// The listing of one host folder for DIR: read, look, name, emit a block.
#include "host/commands/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "host/commands/dir_order.h"
#include "host/cp437.h"
#include "host/posix/in_parallel.h"

namespace host {
namespace {

// The writer looks at the entries of a folder this many per thread at least.
constexpr std::size_t kLooksPerThread = 2048;

// What the listing of a folder knows of an entry before and after looking at it.
constexpr std::uint8_t kChosen = 1, kWalk = 2, kHidden = 4, kFolder = 8, kFailed = 16;

bool IsPrintableAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// A link counts as what it points to; a dangling link, a socket, a device or a pipe as an
// empty file.
void Describe(int fd, const char* name, const struct stat& info, FolderEntry& entry) {
  struct stat target = info;
  if (S_ISLNK(info.st_mode) && fstatat(fd, name, &target, 0) != 0) target = info;
  unsigned attributes = 0;
  if (S_ISDIR(target.st_mode)) {
    attributes = kAttributeDirectory;
  } else {
    attributes = kAttributeArchive;
    if (S_ISREG(target.st_mode)) entry.size = static_cast<std::uint64_t>(target.st_size);
  }
  if ((target.st_mode & S_IWUSR) == 0) attributes |= kAttributeReadOnly;
  entry.attributes = static_cast<std::uint16_t>(attributes);
  entry.mtime = target.st_mtim.tv_sec;
}

}  // namespace

FolderListingSettings::FolderListingSettings(CommandContext& context_in,
                                             const DirSwitches& switches_in,
                                             const DirSelection& selection_in, unsigned helpers_in)
    : context(context_in),
      switches(switches_in),
      selection(selection_in),
      dos(context_in.personality == Personality::kMsDos622),
      helpers(helpers_in) {}

FolderLister::FolderLister(FolderListingSettings& settings, ListingThread thread)
    : settings_(settings),
      thread_(thread),
      pattern_(settings.selection.pattern() != nullptr
                   ? std::make_unique<DosPattern>(*settings.selection.pattern())
                   : nullptr) {}

bool FolderLister::Interrupted() const {
  const CommandContext& context = settings_.context;
  if (thread_ == ListingThread::kWriter && context.interrupted != nullptr &&
      *context.interrupted != 0)
    settings_.interrupt.store(true, std::memory_order_relaxed);
  return settings_.interrupt.load(std::memory_order_relaxed);
}

// Looks at the entry (with its marks from the listing): its kind for the walk and, when
// chosen, what DIR shows of it. A failed look leaves kFailed and the error.
void FolderLister::Look(int fd, const char* name, FolderEntry& entry, std::uint8_t& marks) const {
  struct stat info {};
  if (fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
    marks |= kFailed;
    entry.error = static_cast<std::uint16_t>(errno);
    return;
  }
  if (S_ISDIR(info.st_mode)) marks |= kFolder;
  if ((marks & kChosen) == 0) return;
  Describe(fd, name, info, entry);
  if ((marks & kHidden) != 0) entry.attributes |= kAttributeHidden;
}

Listed FolderLister::List(const FolderJob& job, FolderLevel& level, std::string& out) {
  const DirSwitches& switches = settings_.switches;
  const DirSelection& selection = settings_.selection;
  level.entries.clear();
  level.below.clear();
  level.counts = DirCounts{};
  level.blind = 0;
  level.stopped = false;
  const auto interrupted = [&] {
    if (++counter_ % kInterruptStride == 0 && Interrupted()) level.stopped = true;
    return level.stopped;
  };
  if (interrupted()) return Listed::kWhole;
  if (!ReadDirectory(job.fd, level.names)) return Listed::kUnreadable;
  if (level.names.size() > job.most_names) return Listed::kTooLarge;
  namer_.Assign(level.names, level.short_names);
  // First what to look at, then the looks (a wide folder's on several threads), then what
  // they give, in directory order.
  const bool walk_hidden = (switches.excluded & kAttributeHidden) == 0;
  std::vector<std::uint8_t>& marks = level.marks;
  marks.clear();
  for (std::size_t i = 0; i < level.names.size(); ++i) {
    if (interrupted()) return Listed::kWhole;
    const std::string_view name = level.names.Name(i);
    const bool hidden = name[0] == '.';
    const bool chosen = selection.Chooses(pattern_.get(), name, name, level.short_names[i]);
    const unsigned char type = level.names.Type(i);
    const bool walk = switches.subdirectories && (type == DT_DIR || type == DT_UNKNOWN) &&
                      (walk_hidden || !hidden);
    if (!chosen && !walk) continue;
    level.entries.push_back(FolderEntry{static_cast<std::uint32_t>(i), 0, 0, 0, 0});
    marks.push_back(static_cast<std::uint8_t>((chosen ? kChosen : 0) | (walk ? kWalk : 0) |
                                              (hidden ? kHidden : 0)));
  }
  std::atomic<bool> stop = false;
  const auto look = [&](std::size_t begin, std::size_t end) {
    for (std::size_t j = begin; j < end; ++j) {
      if ((j - begin) % kInterruptStride == kInterruptStride - 1 && Interrupted()) stop = true;
      if (stop) return;
      Look(job.fd, level.names.Name(level.entries[j].index).data(), level.entries[j], marks[j]);
    }
  };
  const std::size_t looks = level.entries.size();
  if (thread_ == ListingThread::kWriter && settings_.helpers > 1 && looks >= 2 * kLooksPerThread)
    InParallel(looks, settings_.helpers, kLooksPerThread, look);
  else
    look(0, looks);
  if (stop) level.stopped = true;
  if (level.stopped) return Listed::kWhole;
  std::size_t kept = 0;
  for (std::size_t j = 0; j < looks; ++j) {
    const FolderEntry& entry = level.entries[j];
    if ((marks[j] & kFailed) != 0) {
      if (entry.error != ENOENT) level.blind = entry.error;  // else gone
      continue;
    }
    if ((marks[j] & (kWalk | kFolder)) == (kWalk | kFolder)) level.below.push_back(entry.index);
    if ((marks[j] & kChosen) != 0 && selection.Passes(entry.attributes))
      level.entries[kept++] = entry;
  }
  level.entries.resize(kept);
  const bool dots = !job.at_root && selection.ShowsDots();
  if (!level.entries.empty() || dots || !switches.subdirectories) EmitBlock(level, job, dots, out);
  return Listed::kWhole;
}

void FolderLister::EmitBlock(FolderLevel& level, const FolderJob& job, bool dots,
                             std::string& out) {
  const DirSwitches& switches = settings_.switches;
  const Personality personality = settings_.context.personality;
  if (!switches.bare) {
    if (switches.subdirectories) out.append("\r\n");
    AppendDirectoryOf(out, job.dos_path);
    out.append("\r\n");
  }
  const std::uint64_t count = level.entries.size() + (dots ? 2u : 0u);
  if (count == 0) return;
  DirCounts& counts = level.counts;
  if (dots) {
    ShortName dot;
    dot.text[0] = dot.text[1] = '.';
    dot.size = dot.base_size = 1;
    EmitEntry(dot, ".", FolderEntry{0, kAttributeDirectory, 0, 0, job.here}, job.dos_path, out);
    dot.size = dot.base_size = 2;
    EmitEntry(dot, "..", FolderEntry{0, kAttributeDirectory, 0, 0, job.up}, job.dos_path, out);
    counts.directories += 2;
  }
  if (!switches.order.empty()) Sort(level);
  for (const FolderEntry& entry : level.entries) {
    EmitEntry(level.short_names[entry.index], level.names.Name(entry.index), entry, job.dos_path,
              out);
    if (entry.attributes & kAttributeDirectory) {
      ++counts.directories;
    } else {
      ++counts.files;
      counts.bytes += entry.size;
    }
  }
  counts.blocks = 1;
  counts.listed = count;
  if (switches.bare) return;
  AppendFileCount(out, personality,
                  settings_.dos ? counts.files + counts.directories : counts.files, counts.bytes);
  if (!switches.subdirectories)
    AppendFree(out, personality, counts.directories, settings_.free_bytes);
}

void FolderLister::EmitEntry(const ShortName& short_name, std::string_view host_name,
                             const FolderEntry& entry, std::string_view dos_path,
                             std::string& out) {
  const DirSwitches& switches = settings_.switches;
  if (switches.bare && (host_name == "." || host_name == "..")) return;
  std::string_view long_name = host_name;
  if (!IsPrintableAscii(host_name)) {
    long_name_.clear();
    AppendHostNameAsCp437(long_name_, host_name);
    long_name = long_name_;
  }
  const EntryStyle style{settings_.context.personality, switches.bare, switches.subdirectories,
                         switches.lower_case};
  AppendStyledEntry(out, style, short_name, long_name, dos_path,
                    (entry.attributes & kAttributeDirectory) != 0, entry.size,
                    switches.bare ? ListingTime{} : settings_.clock->Convert(entry.mtime));
  if (thread_ == ListingThread::kWriter && out.size() >= kListingChunk)
    HandOn(out, settings_.context.output);
}

void FolderLister::Sort(FolderLevel& level) const {
  const std::string& keys = settings_.switches.order;
  const auto compare = [&](const FolderEntry& a, const FolderEntry& b) {
    return OrdersBefore(keys, {level.short_names[a.index], a.attributes, a.size, a.mtime},
                        {level.short_names[b.index], b.attributes, b.size, b.mtime});
  };
  std::stable_sort(level.entries.begin(), level.entries.end(), compare);
}

}  // namespace host
