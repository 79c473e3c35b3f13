// The listing of one host folder for DIR: read, look, name, emit a block (or its records).
#include "host/commands/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <new>
#include <system_error>
#include <thread>

#include "host/commands/dir_order.h"
#include "host/commands/walk_records.h"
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
                                             const DirSelection& selection_in, unsigned helpers_in,
                                             WalkReceiver* receiver_in)
    : context(context_in),
      receiver(receiver_in),
      switches(switches_in),
      selection(selection_in),
      dos(context_in.personality == Personality::kMsDos622),
      helpers(helpers_in) {}

void FolderListingSettings::HandOn(std::string& out) const {
  if (receiver == nullptr) return host::HandOn(out, context.output);
  HandRecords(out, *receiver);
  out.clear();
}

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

std::uint8_t FolderLister::MarksOf(std::string_view name, unsigned char type,
                                   const ShortName& short_name) const {
  const DirSwitches& switches = settings_.switches;
  const bool hidden = name[0] == '.';
  const bool chosen = settings_.selection.Chooses(pattern_.get(), name, name, short_name);
  const bool walk_hidden = (switches.excluded & kAttributeHidden) == 0;
  const bool walk =
      switches.subdirectories && (type == DT_DIR || type == DT_UNKNOWN) && (walk_hidden || !hidden);
  return static_cast<std::uint8_t>((chosen ? kChosen : 0) | (walk ? kWalk : 0) |
                                   (hidden ? kHidden : 0));
}

// Looks at the entries (names in `names`), a wide folder's on several threads.
void FolderLister::LookAll(int fd, const NameList& names, std::vector<FolderEntry>& entries,
                           std::vector<std::uint8_t>& marks, bool& stopped) const {
  std::atomic<bool> stop = false;
  const auto look = [&](std::size_t begin, std::size_t end) {
    for (std::size_t j = begin; j < end; ++j) {
      if ((j - begin) % kInterruptStride == kInterruptStride - 1 && Interrupted()) stop = true;
      if (stop) return;
      Look(fd, names.Name(entries[j].index).data(), entries[j], marks[j]);
    }
  };
  const std::size_t looks = entries.size();
  if (thread_ == ListingThread::kWriter && settings_.helpers > 1 && looks >= 2 * kLooksPerThread)
    InParallel(looks, settings_.helpers, kLooksPerThread, look);
  else
    look(0, looks);
  stopped = stop;
}

Listed FolderLister::List(const FolderJob& job, FolderLevel& level, std::string& out) {
  const DirSwitches& switches = settings_.switches;
  const DirSelection& selection = settings_.selection;
  level.entries.clear();
  level.below.clear();
  level.counts = DirCounts{};
  level.met = 0;
  level.blind = 0;
  level.stopped = false;
  const auto interrupted = [&] {
    if (++counter_ % kInterruptStride == 0 && Interrupted()) level.stopped = true;
    return level.stopped;
  };
  if (interrupted()) return Listed::kWhole;
  // A folder larger than a window is read as a stream on the writer, where no order is asked
  // for; a worker reads no more than it may take.
  const bool may_stream = thread_ == ListingThread::kWriter && switches.order.empty();
  const std::size_t most = may_stream ? settings_.stream_above
                           : job.most_names == std::numeric_limits<std::size_t>::max()
                               ? job.most_names
                               : job.most_names + 1;
  DirectoryStream stream(job.fd);
  if (!stream.Next(level.names, most)) return Listed::kUnreadable;
  if (level.names.size() > job.most_names) return Listed::kTooLarge;
  if (!stream.AtEnd()) return ListStreamed(job, level, stream, out);
  level.met = level.names.size();
  namer_.Assign(level.names, level.short_names);
  // First what to look at, then the looks (a wide folder's on several threads), then what
  // they give, in directory order.
  std::vector<std::uint8_t>& marks = level.marks;
  marks.clear();
  for (std::size_t i = 0; i < level.names.size(); ++i) {
    if (interrupted()) return Listed::kWhole;
    const std::uint8_t marked =
        MarksOf(level.names.Name(i), level.names.Type(i), level.short_names[i]);
    if ((marked & (kChosen | kWalk)) == 0) continue;
    level.entries.push_back(FolderEntry{static_cast<std::uint32_t>(i), 0, 0, 0, 0});
    marks.push_back(marked);
  }
  bool stop = false;
  LookAll(job.fd, level.names, level.entries, level.marks, stop);
  if (stop) level.stopped = true;
  if (level.stopped) return Listed::kWhole;
  const std::size_t looks = level.entries.size();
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
  // The records name every folder walked, with its entries or without.
  if (!level.entries.empty() || dots || !switches.subdirectories || settings_.receiver != nullptr)
    EmitBlock(level, job, dots, out);
  return Listed::kWhole;
}

// A piece of work run on a thread of its own, here where no thread can be started; waited
// for at the latest when it goes.
class Background {
 public:
  Background() = default;
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  ~Background() { Wait(); }
  template <typename Work>
  void Run(Work work) {
    try {
      thread_ = std::thread(work);
    } catch (const std::system_error&) {
      work();
    }
  }
  void Wait() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

// Calls use(names) on every window of names of the stream in turn, from where it stands,
// while the next window is read in the background; use returns false to stop. False when the
// directory cannot be read.
template <typename Use>
bool EachWindow(DirectoryStream& stream, std::size_t most, NameList& first, NameList& second,
                Use use) {
  NameList* current = &first;
  NameList* next = &second;
  if (!stream.Next(*current, most)) return false;
  for (;;) {
    const bool more = !stream.AtEnd();
    bool read = true;
    Background reader;
    if (more) reader.Run([&] { read = stream.Next(*next, most); });
    if (!use(*current)) return true;
    reader.Wait();
    if (!read) return false;
    if (!more) return true;
    std::swap(current, next);
  }
}

// A folder too large to hold: read twice, in directory order. The first reading claims the
// names of its valid 8.3 names, the second gives every entry its short name, looks at a window
// of entries at a time and writes their lines as it goes. What stays is the short names'
// table and the names of the sub-folders to walk.
Listed FolderLister::ListStreamed(const FolderJob& job, FolderLevel& level, DirectoryStream& stream,
                                  std::string& out) {
  const DirSwitches& switches = settings_.switches;
  const DirSelection& selection = settings_.selection;
  const std::size_t window = std::max<std::size_t>(settings_.stream_window, 1);
  const auto interrupted = [&] {
    if (++counter_ % kInterruptStride == 0 && Interrupted()) level.stopped = true;
    return level.stopped;
  };
  struct EndClaims {
    ShortNamer& namer;
    ~EndClaims() { namer.EndClaims(); }
  } end_claims{namer_};
  namer_.StartClaims();
  std::uint32_t position = 0;
  for (std::size_t i = 0; i < level.names.size(); ++i)
    namer_.Claim(level.names.Name(i), position++);
  level.names = NameList();  // its room too: it takes only the sub-folders from here on
  level.short_names.clear();
  std::array<StreamWindow, 3>& windows = windows_;
  const auto claim = [&](NameList& names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (interrupted()) return false;
      namer_.Claim(names.Name(i), position++);
    }
    return true;
  };
  if (!EachWindow(stream, window, windows[0].names, windows[1].names, claim))
    return Listed::kUnreadable;
  if (level.stopped) return Listed::kWhole;
  namer_.ReserveNames();
  const bool dots = !job.at_root && selection.ShowsDots();
  bool begun = false;
  if (dots || !switches.subdirectories || settings_.receiver != nullptr) {
    BeginBlock(job, dots, out);
    begun = true;
    if (dots) level.counts.directories += 2;
  }
  std::uint64_t shown = dots ? 2 : 0;
  // Three windows go round: one read in the background, one named here, one looked at and
  // written in the background; each window's text and sub-folders are taken in order.
  const auto take = [&](StreamWindow& done) {
    if (done.failed) throw std::bad_alloc();
    if (done.stopped) level.stopped = true;
    for (const WindowPiece& piece : done.pieces) {
      if (piece.blind != 0) level.blind = piece.blind;
      for (const std::uint32_t i : piece.below) {
        level.below.push_back(static_cast<std::uint32_t>(level.names.size()));
        level.names.Add(done.names.Name(i), done.names.Type(i));
        level.short_names.push_back(done.short_names[i]);
      }
      level.counts.files += piece.counts.files;
      level.counts.directories += piece.counts.directories;
      level.counts.bytes += piece.counts.bytes;
      shown += piece.shown;
      if (piece.shown > 0 && !begun) {
        BeginBlock(job, false, out);
        begun = true;
      }
      out.append(piece.text);
      if (out.size() >= kListingChunk) settings_.HandOn(out);
    }
  };
  stream.Rewind();
  position = 0;
  std::size_t current = 0;
  if (!stream.Next(windows[current].names, window)) return Listed::kUnreadable;
  Background writing;
  StreamWindow* written = nullptr;  // the window being looked at and written
  for (;;) {
    StreamWindow& here = windows[current];
    StreamWindow& next = windows[(current + 1) % 3];
    const bool more = !stream.AtEnd();
    bool read = true;
    Background reader;
    NameList* const ahead = &next.names;
    if (more) reader.Run([&stream, &read, ahead, window] { read = stream.Next(*ahead, window); });
    level.met += here.names.size();
    if (!NameWindow(here, position)) {
      level.stopped = true;
      break;
    }
    writing.Wait();
    if (written != nullptr) take(*written);
    if (level.stopped) break;
    written = &here;
    writing.Run([this, &job, written] { WriteWindow(job, *written); });
    reader.Wait();
    if (!read) {
      writing.Wait();
      return Listed::kUnreadable;
    }
    if (!more) break;
    current = (current + 1) % 3;
  }
  writing.Wait();
  if (written != nullptr && !level.stopped) take(*written);
  if (level.stopped) return Listed::kWhole;
  if (begun) EndBlock(level, shown, out);
  return Listed::kWhole;
}

// Gives a window's names their short names (in directory order, on the writer) and marks the
// entries to look at. False when a signal arrived.
bool FolderLister::NameWindow(StreamWindow& window, std::uint32_t& position) {
  const NameList& names = window.names;
  window.short_names.resize(names.size());
  window.entries.clear();
  window.marks.clear();
  window.stopped = false;
  window.failed = false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (++counter_ % kInterruptStride == 0 && Interrupted()) return false;
    window.short_names[i] = namer_.Name(names.Name(i), position++);
    const std::uint8_t marked = MarksOf(names.Name(i), names.Type(i), window.short_names[i]);
    if ((marked & (kChosen | kWalk)) == 0) continue;
    window.entries.push_back(FolderEntry{static_cast<std::uint32_t>(i), 0, 0, 0, 0});
    window.marks.push_back(marked);
  }
  return true;
}

// Looks at a named window's entries and writes the lines of those chosen, in pieces on
// several threads, each piece into a text of its own.
void FolderLister::WriteWindow(const FolderJob& job, StreamWindow& window) const {
  const std::size_t count = window.entries.size();
  const std::size_t pieces =
      std::clamp<std::size_t>(count / kLooksPerThread, 1, std::max(settings_.helpers, 1u));
  const std::size_t size = (count + pieces - 1) / pieces;
  try {
    window.pieces.resize(pieces);
  } catch (const std::bad_alloc&) {
    window.failed = true;
    return;
  }
  std::atomic<bool> stop = false;
  std::atomic<bool> failed = false;
  const auto write = [&](std::size_t first, std::size_t last) {
    for (std::size_t k = first; k < last; ++k) {
      try {
        WritePiece(job, window, std::min(count, k * size), std::min(count, (k + 1) * size),
                   window.pieces[k], stop);
      } catch (const std::bad_alloc&) {
        failed = true;  // said on the writer
      }
    }
  };
  if (pieces > 1)
    InParallel(pieces, static_cast<unsigned>(pieces), 1, write);
  else
    write(0, 1);
  window.stopped = stop;
  window.failed = failed;
}

void FolderLister::WritePiece(const FolderJob& job, StreamWindow& window, std::size_t begin,
                              std::size_t end, WindowPiece& piece, std::atomic<bool>& stop) const {
  piece.text.clear();
  piece.below.clear();
  piece.counts = DirCounts{};
  piece.shown = 0;
  piece.blind = 0;
  for (std::size_t j = begin; j < end; ++j) {
    if ((j - begin) % kInterruptStride == kInterruptStride - 1 && Interrupted()) stop = true;
    if (stop) return;
    Look(job.fd, window.names.Name(window.entries[j].index).data(), window.entries[j],
         window.marks[j]);
  }
  const DirSelection& selection = settings_.selection;
  for (std::size_t j = begin; j < end; ++j) {
    const FolderEntry& entry = window.entries[j];
    const std::uint8_t marks = window.marks[j];
    if ((marks & kFailed) != 0) {
      if (entry.error != ENOENT) piece.blind = entry.error;  // else gone
      continue;
    }
    if ((marks & (kWalk | kFolder)) == (kWalk | kFolder)) piece.below.push_back(entry.index);
    if ((marks & kChosen) == 0 || !selection.Passes(entry.attributes)) continue;
    AppendLine(window.short_names[entry.index], window.names.Name(entry.index), entry, job.path,
               piece.text, piece.long_name);
    ++piece.shown;
    if (entry.attributes & kAttributeDirectory) {
      ++piece.counts.directories;
    } else {
      ++piece.counts.files;
      piece.counts.bytes += entry.size;
    }
  }
}

// The block's heading, and its "." and ".." when it shows them; the records' heading alone.
void FolderLister::BeginBlock(const FolderJob& job, bool dots, std::string& out) {
  if (settings_.receiver != nullptr) return AppendFolderRecord(out, job.path);
  const DirSwitches& switches = settings_.switches;
  if (!switches.bare) {
    if (switches.subdirectories) out.append("\r\n");
    AppendDirectoryOf(out, job.path);
    out.append("\r\n");
  }
  if (!dots) return;
  ShortName dot;
  dot.text[0] = dot.text[1] = '.';
  dot.size = dot.base_size = 1;
  EmitEntry(dot, ".", FolderEntry{0, kAttributeDirectory, 0, 0, job.here}, job.path, out);
  dot.size = dot.base_size = 2;
  EmitEntry(dot, "..", FolderEntry{0, kAttributeDirectory, 0, 0, job.up}, job.path, out);
}

// The block's counts and its closing lines, for `count` lines shown.
void FolderLister::EndBlock(FolderLevel& level, std::uint64_t count, std::string& out) {
  if (count == 0) return;
  const DirSwitches& switches = settings_.switches;
  const Personality personality = settings_.context.personality;
  DirCounts& counts = level.counts;
  counts.blocks = 1;
  counts.listed = count;
  if (switches.bare || settings_.receiver != nullptr) return;
  AppendFileCount(out, personality,
                  settings_.dos ? counts.files + counts.directories : counts.files, counts.bytes);
  if (!switches.subdirectories)
    AppendFree(out, personality, counts.directories, settings_.free_bytes);
}

void FolderLister::EmitBlock(FolderLevel& level, const FolderJob& job, bool dots,
                             std::string& out) {
  const std::uint64_t count = level.entries.size() + (dots ? 2u : 0u);
  BeginBlock(job, dots, out);
  if (count == 0) return;
  DirCounts& counts = level.counts;
  if (dots) counts.directories += 2;
  if (!settings_.switches.order.empty()) Sort(level);
  for (const FolderEntry& entry : level.entries) {
    EmitEntry(level.short_names[entry.index], level.names.Name(entry.index), entry, job.path, out);
    if (entry.attributes & kAttributeDirectory) {
      ++counts.directories;
    } else {
      ++counts.files;
      counts.bytes += entry.size;
    }
  }
  EndBlock(level, count, out);
}

void FolderLister::EmitEntry(const ShortName& short_name, std::string_view host_name,
                             const FolderEntry& entry, std::string_view dos_path,
                             std::string& out) {
  AppendLine(short_name, host_name, entry, dos_path, out, long_name_);
  if (thread_ == ListingThread::kWriter && out.size() >= kListingChunk) settings_.HandOn(out);
}

void FolderLister::AppendLine(const ShortName& short_name, std::string_view host_name,
                              const FolderEntry& entry, std::string_view dos_path, std::string& out,
                              std::string& long_name_room) const {
  if (settings_.receiver != nullptr)
    return AppendEntryRecord(out, host_name, entry.size,
                             (entry.attributes & kAttributeDirectory) != 0);
  const DirSwitches& switches = settings_.switches;
  if (switches.bare && (host_name == "." || host_name == "..")) return;
  std::string_view long_name = host_name;
  if (!IsPrintableAscii(host_name)) {
    long_name_room.clear();
    AppendHostNameAsCp437(long_name_room, host_name);
    long_name = long_name_room;
  }
  const EntryStyle style{settings_.context.personality, switches.bare, switches.subdirectories,
                         switches.lower_case};
  AppendStyledEntry(out, style, short_name, long_name, dos_path,
                    (entry.attributes & kAttributeDirectory) != 0, entry.size,
                    switches.bare ? ListingTime{} : settings_.clock->Convert(entry.mtime));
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
