// The DIR of an exFAT volume: every directory read once from the volume in one walk (so no
// stream is counted twice), entries in on-disk order, folders walked depth first without
// recursion.
#include "host/commands/exfat_dir.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "host/commands/dir_layout.h"
#include "host/commands/dir_order.h"
#include "host/commands/dir_selection.h"
#include "host/commands/fat_dir.h"
#include "host/commands/volume_listing.h"
#include "host/cp437.h"
#include "host/exfat/exfat_paths.h"
#include "host/files/drive_table.h"

namespace host {
namespace {

// A stamp with its zone is shown in local time; one without, as stored (local time, as FAT
// keeps it), and so is one whose date cannot be.
ListingTime TimeOf(const ExfatTime& stamp, const LocalClock& clock) {
  const auto date = static_cast<std::uint16_t>(stamp.stamp >> 16);
  const unsigned month = date >> 5 & 0x0F;
  const unsigned day = date & 0x1F;
  if (stamp.zoned() && month >= 1 && month <= 12 && day >= 1)
    return clock.Convert(stamp.UtcSeconds());
  return StoredDosTime(date, static_cast<std::uint16_t>(stamp.stamp & 0xFFFFu));
}

// Orders by /OD as the stamps grow: UTC where the zone is given.
std::int64_t OrderTime(const ExfatTime& stamp) {
  return stamp.zoned() ? stamp.UtcSeconds() : static_cast<std::int64_t>(stamp.stamp);
}

class ExfatLister : VolumeListing {
 public:
  ExfatLister(CommandContext& context, const DirSwitches& switches, const ExfatVolume& volume,
              WalkReceiver* receiver)
      : VolumeListing(context, receiver),
        switches_(switches),
        volume_(volume),
        dos_(context.personality == Personality::kMsDos622),
        selection_(switches, context.personality),
        walk_(volume.total_clusters()) {}

  /// Lists `target` on the volume of `drive` (upper case).
  void Run(char drive, std::string_view target);

 private:
  struct Folder {
    ExfatEntry entry;
    ExfatTime up;       // the time ".." shows: its parent's
    std::string path;   // its DOS path in short names
    std::string below;  // for the receiver: its path below the start folder
    bool root;
  };
  struct Chosen {
    const ExfatEntry* entry;
    const ShortName* short_name;
  };

  // What a folder's block has shown so far.
  struct Block {
    bool begun = false;
    std::uint64_t files = 0;
    std::uint64_t directories = 0;
    std::uint64_t bytes = 0;
  };

  bool Locate(std::string_view target, ExfatPath& where);
  /// False when the folder cannot be read at all.
  bool ListFolder(const Folder& folder, bool at_root, std::vector<Folder>& below);
  /// A folder too large to hold, listed in on-disk order as it is read (twice: first its
  /// names are claimed for the short names, then named and shown).
  ExfatRead ListStreamed(const Folder& folder, bool dots, std::vector<Folder>& below);
  /// The folder's entries handed to the receiver as they are read.
  ExfatRead HandOut(const Folder& folder, std::vector<Folder>& below);
  /// Whether the signal mark is set, looked at every kInterruptStride entries.
  bool Interrupted();
  /// Takes a sub-folder to walk, when the entry is one and /S and /A walk it.
  void TakeBelow(const Folder& folder, const ExfatEntry& entry, const ShortName& short_name,
                 std::vector<Folder>& below) const;
  bool Chooses(const ExfatEntry& entry, const ShortName& short_name) const;
  void Begin(const Folder& folder, bool dots, Block& block);
  void Show(const ExfatEntry& entry, const ShortName& short_name, Block& block);
  void End(const Block& block);
  void EmitEntry(const ShortName& short_name, std::string_view name, bool directory,
                 std::uint64_t size, const ExfatTime& time);
  void EmitDots(const Folder& folder);
  void Walk(Folder top, bool at_root);
  std::uint64_t FreeBytes() const {
    return std::uint64_t{volume_.free_clusters()} * volume_.cluster_bytes();
  }

  const DirSwitches& switches_;
  const ExfatVolume& volume_;
  const bool dos_;
  DirSelection selection_;
  ExfatWalk walk_;
  LocalClock clock_;
  std::string path_;  // the DOS path of the folder being listed
  std::vector<ExfatEntry> entries_;
  std::vector<ShortName> short_names_;
  std::vector<Chosen> chosen_;
  ShortNamer namer_;
  std::string long_name_;
  unsigned counter_ = 0;
  bool top_failed_ = false;
  DirCounts totals_;
};

// A folder whose directory holds more than this is not held while it is listed.
constexpr std::uint64_t kStreamedBytes = std::uint64_t{16} << 20;

bool ExfatLister::Interrupted() {
  if (++counter_ % kInterruptStride == 0 && context_.interrupted != nullptr &&
      *context_.interrupted != 0)
    stopped_ = true;
  return stopped_;
}

void ExfatLister::TakeBelow(const Folder& folder, const ExfatEntry& entry,
                            const ShortName& short_name, std::vector<Folder>& below) const {
  const unsigned attributes = DirAttributesOf(static_cast<unsigned char>(entry.attributes));
  const bool walk_hidden = (switches_.excluded & kAttributeHidden) == 0;
  if (!switches_.subdirectories || !entry.IsDirectory() ||
      (!walk_hidden && (attributes & kAttributeHidden) != 0))
    return;
  std::string path;
  std::string path_below;
  if (receiver_ == nullptr) {
    path = folder.path;
    if (path.back() != '\\') path += '\\';
    path.append(short_name.view());
  } else {
    path_below = folder.below;
    if (!path_below.empty()) path_below += '/';
    path_below.append(entry.name);
  }
  // The root keeps no time of its own: its folders' ".." show their own.
  const ExfatTime up = folder.root ? entry.modified : folder.entry.modified;
  below.push_back({entry, up, std::move(path), std::move(path_below), false});
}

bool ExfatLister::Chooses(const ExfatEntry& entry, const ShortName& short_name) const {
  return selection_.Chooses(selection_.pattern(), short_name.view(), entry.name, short_name) &&
         selection_.Passes(DirAttributesOf(static_cast<unsigned char>(entry.attributes)));
}

bool ExfatLister::ListFolder(const Folder& folder, bool at_root, std::vector<Folder>& below) {
  path_ = folder.path;
  const bool dots = !at_root && selection_.ShowsDots();
  ExfatRead read;
  if (receiver_ != nullptr && selection_.select() == DirSelect::kAll) {
    read = HandOut(folder, below);
  } else if (receiver_ == nullptr && switches_.order.empty() &&
             folder.entry.size > kStreamedBytes) {
    read = ListStreamed(folder, dots, below);
  } else {
    read = volume_.ReadDirectory(folder.entry, entries_, &walk_);
    if (!read.readable) return false;
    ExfatShortNames(entries_, short_names_);
    chosen_.clear();
    for (std::size_t i = 0; i < entries_.size() && !Interrupted(); ++i) {
      TakeBelow(folder, entries_[i], short_names_[i], below);
      if (Chooses(entries_[i], short_names_[i]))
        chosen_.push_back({&entries_[i], &short_names_[i]});
    }
    if (stopped_) return true;
    if (receiver_ != nullptr) {
      receiver_->Folder(folder.below);
      for (const Chosen& c : chosen_) {
        const bool directory = c.entry->IsDirectory();
        receiver_->Entry(WalkEntry{c.entry->name, directory ? 0 : c.entry->size, directory});
      }
    } else if (!chosen_.empty() || dots || !switches_.subdirectories) {
      if (!switches_.order.empty()) {
        std::stable_sort(chosen_.begin(), chosen_.end(), [&](const Chosen& a, const Chosen& b) {
          const auto key = [](const Chosen& c) {
            return OrderKey{
                *c.short_name, DirAttributesOf(static_cast<unsigned char>(c.entry->attributes)),
                c.entry->IsDirectory() ? 0 : c.entry->size, OrderTime(c.entry->modified)};
          };
          return OrdersBefore(switches_.order, key(a), key(b));
        });
      }
      Block block;
      Begin(folder, dots, block);
      for (const Chosen& c : chosen_) Show(*c.entry, *c.short_name, block);
      End(block);
    }
  }
  if (!read.readable) return false;
  // The sets left out are said after what the folder showed, as a folder that could not be
  // read whole, and counted as one.
  if (read.damaged > 0 && !stopped_) LeftOut(folder.below);
  return true;
}

ExfatRead ExfatLister::ListStreamed(const Folder& folder, bool dots, std::vector<Folder>& below) {
  // The first reading claims the names (in the walk, which leaves some sets out: their places
  // in the reading are kept, so the second, which claims nothing, skips them too).
  namer_.StartClaims();
  std::vector<std::uint64_t> left_out;
  std::uint64_t place = 0;
  std::uint32_t position = 0;
  const ExfatRead read =
      volume_.VisitDirectory(folder.entry, &walk_, [&](const ExfatEntry& entry, bool claimed) {
        if (claimed) {
          namer_.Claim(entry.name, position++);
        } else {
          left_out.push_back(place);
        }
        ++place;
        return true;
      });
  if (!read.readable) {
    namer_.EndClaims();
    return read;
  }
  namer_.ReserveNames();
  Block block;
  if (dots || !switches_.subdirectories) Begin(folder, dots, block);
  place = 0;
  position = 0;
  std::size_t next_left_out = 0;
  volume_.VisitDirectory(folder.entry, nullptr, [&](const ExfatEntry& entry, bool) {
    if (next_left_out < left_out.size() && left_out[next_left_out] == place++) {
      ++next_left_out;
      return true;
    }
    const ShortName short_name = namer_.Name(entry.name, position++);
    TakeBelow(folder, entry, short_name, below);
    if (Chooses(entry, short_name)) {
      Begin(folder, dots, block);
      Show(entry, short_name, block);
    }
    return !Interrupted();
  });
  namer_.EndClaims();
  if (!stopped_) End(block);
  return read;
}

ExfatRead ExfatLister::HandOut(const Folder& folder, std::vector<Folder>& below) {
  bool named = false;
  const ShortName none;
  const ExfatRead read =
      volume_.VisitDirectory(folder.entry, &walk_, [&](const ExfatEntry& entry, bool claimed) {
        if (!claimed) return true;
        if (!named) receiver_->Folder(folder.below);
        named = true;
        TakeBelow(folder, entry, none, below);
        const bool directory = entry.IsDirectory();
        receiver_->Entry(WalkEntry{entry.name, directory ? 0 : entry.size, directory});
        return !Interrupted();
      });
  if (read.readable && !named) receiver_->Folder(folder.below);
  return read;
}

// The block's heading and its "." and "..", once.
void ExfatLister::Begin(const Folder& folder, bool dots, Block& block) {
  if (block.begun) return;
  block.begun = true;
  if (!switches_.bare) {
    if (switches_.subdirectories) out_.append("\r\n");
    AppendDirectoryOf(out_, path_);
    out_.append("\r\n");
  }
  if (!dots) return;
  EmitDots(folder);
  block.directories += 2;
}

void ExfatLister::Show(const ExfatEntry& entry, const ShortName& short_name, Block& block) {
  const bool directory = entry.IsDirectory();
  EmitEntry(short_name, entry.name, directory, directory ? 0 : entry.size, entry.modified);
  if (directory) {
    ++block.directories;
  } else {
    ++block.files;
    block.bytes += entry.size;
  }
}

// The block's counts and its closing lines.
void ExfatLister::End(const Block& block) {
  const std::uint64_t shown = block.files + block.directories;
  if (shown == 0) return;
  ++totals_.blocks;
  totals_.listed += shown;
  totals_.files += block.files;
  totals_.directories += block.directories;
  totals_.bytes += block.bytes;
  if (switches_.bare) return;
  AppendFileCount(out_, context_.personality, dos_ ? shown : block.files, block.bytes);
  if (!switches_.subdirectories)
    AppendFree(out_, context_.personality, block.directories, FreeBytes());
}

void ExfatLister::EmitEntry(const ShortName& short_name, std::string_view name, bool directory,
                            std::uint64_t size, const ExfatTime& time) {
  if (switches_.bare && (name == "." || name == "..")) return;
  long_name_.clear();
  AppendHostNameAsCp437(long_name_, name);
  const EntryStyle style{context_.personality, switches_.bare, switches_.subdirectories,
                         switches_.lower_case};
  AppendStyledEntry(out_, style, short_name, long_name_, path_, directory, size,
                    switches_.bare ? ListingTime{} : TimeOf(time, clock_));
  if (out_.size() >= kListingChunk) Flush();
}

// "." shows the folder's own time, ".." its parent's (the root keeps none: the folder's own).
void ExfatLister::EmitDots(const Folder& folder) {
  ShortName dot;
  dot.text[0] = dot.text[1] = '.';
  dot.size = dot.base_size = 1;
  EmitEntry(dot, ".", true, 0, folder.entry.modified);
  dot.size = dot.base_size = 2;
  EmitEntry(dot, "..", true, 0, folder.up);
}

// Depth first, each folder's block before those of the folders in it, in on-disk order. The
// walk's claims keep any folder from being met twice: a second entry naming its clusters
// crosses them and is left out.
void ExfatLister::Walk(Folder top, bool at_root) {
  std::vector<Folder> below;
  if (!ListFolder(top, at_root, below)) {
    top_failed_ = true;
    return;
  }
  WalkBelow(
      std::move(below),
      [this](const Folder& folder, std::vector<Folder>& in_it) {
        return ListFolder(folder, false, in_it);
      },
      [](const Folder&) { return true; });
}

// Where the listing starts and what it selects there: a whole folder, a pattern, or one file.
// False when the path is not found.
bool ExfatLister::Locate(std::string_view target, ExfatPath& where) {
  const TargetSplit split = SplitTarget(target);
  const std::string_view parent = target.substr(split.after_drive, split.cut - split.after_drive);
  const auto resolve = [&](std::string_view path) {
    return ResolveOnExfat(volume_, PathComponents(path));
  };
  if (selection_.TakePattern(split)) {
    where = resolve(parent);
    return where.found && where.entry.IsDirectory();
  }
  where = resolve(target.substr(split.after_drive));
  switch (selection_.TakeFound(split, where.found, where.found && where.entry.IsDirectory(),
                               std::string(where.short_name.view()))) {
    case DirSelection::Start::kThere: return where.found;
    case DirSelection::Start::kNotFound: return false;
    case DirSelection::Start::kInParent: break;
  }
  const bool parent_found = where.parent_found;
  where = resolve(parent);
  return parent_found && where.found && where.entry.IsDirectory();
}

void ExfatLister::Run(char drive, std::string_view target) {
  drive_ = drive;
  out_.reserve(kListingChunk + 4096);
  ExfatPath where;
  const bool found = Locate(target, where);
  if (!switches_.bare && receiver_ == nullptr) {
    std::string label;
    AppendHostNameAsCp437(label, volume_.label());
    AppendHeader(out_, drive_, volume_.serial(), label);
  }
  if (!found || !where.entry.IsDirectory()) return Fail("Path not found", ENOENT);
  const bool at_root = where.path == "\\";
  Walk({where.entry, where.up, std::string{drive_, ':'} + where.path, "", at_root}, at_root);
  if (top_failed_) return Fail(UnreadableMessage(), EIO);
  if (stopped_ || receiver_ != nullptr) return Flush();
  EndListing(out_, context_.output, context_.personality, switches_.subdirectories, switches_.bare,
             totals_, FreeBytes());
}

}  // namespace

bool ExfatDir(CommandContext& context, const DirSwitches& switches, std::string_view target,
              WalkReceiver* receiver) {
  const char drive =
      UpperAscii(target.size() >= 2 && target[1] == ':' ? target[0] : context.drives.current());
  const ExfatVolume* volume = context.drives.Exfat(drive);
  if (volume == nullptr) return false;
  ExfatLister(context, switches, *volume, receiver).Run(drive, target);
  return true;
}

}  // namespace host
