// The DIR of a FAT volume: every directory read once from the volume, entries in on-disk
// order, folders walked depth first without recursion.
#include "host/commands/fat_dir.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "host/commands/dir_layout.h"
#include "host/commands/dir_order.h"
#include "host/commands/dir_selection.h"
#include "host/commands/volume_listing.h"
#include "host/cp437.h"
#include "host/fat/fat_volume.h"
#include "host/files/drive_table.h"
#include "host/names/wildcard.h"
#include "host/text.h"

namespace host {
namespace {

bool IsDot(const FatEntry& entry) {
  const std::string_view name = entry.short_name.view();
  return name == "." || name == "..";
}

// An entry's name as the walk hands it out: its long name, else its short one in UTF-8 (code
// page 437 as the volume stores it), its base or extension in lower case where byte 12 says
// so, as Windows NT and Linux show it; made in `room` where it needs that.
std::string_view NameOf(const FatEntry& entry, std::string& room) {
  if (!entry.long_name.empty()) return entry.long_name;
  const std::string_view name = entry.short_name.view();
  const bool lower_base = (entry.case_flags & kFatLowerBase) != 0;
  const bool lower_extension = (entry.case_flags & kFatLowerExtension) != 0;
  const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return (c & 0x80) == 0; });
  if (ascii && !lower_base && !lower_extension) return name;
  std::string cased(name);
  const std::size_t base = entry.short_name.base_size;
  for (std::size_t i = 0; i < cased.size(); ++i) {
    if (i < base ? lower_base : lower_extension) cased[i] = LowerAscii(cased[i]);
  }
  room = ascii ? std::move(cased) : Cp437ToUtf8(cased);
  return room;
}

class FatLister : VolumeListing {
 public:
  FatLister(CommandContext& context, const DirSwitches& switches, const FatVolume& volume,
            WalkReceiver* receiver)
      : VolumeListing(context, receiver),
        switches_(switches),
        volume_(volume),
        dos_(context.personality == Personality::kMsDos622),
        selection_(switches, context.personality) {}

  /// Lists `target` on the volume of `drive` (upper case).
  void Run(char drive, std::string_view target);

 private:
  struct Folder {
    FatEntry entry;
    std::string path;   // its DOS path in short names
    std::string below;  // for the receiver: its path below the start folder, in long names
  };

  HostPath Locate(std::string_view target);
  bool Chooses(const FatEntry& entry) const;
  /// False when the folder at the top cannot be read.
  bool Walk(Folder top);
  bool ListFolder(const Folder& folder, bool at_root, std::vector<Folder>& below);
  void HandOut(const Folder& folder);
  void EmitEntry(const FatEntry& entry);

  const DirSwitches& switches_;
  const FatVolume& volume_;
  const bool dos_;
  DirSelection selection_;  // the one file named is compared by its short name
  std::string path_;        // the DOS path of the folder being listed
  std::vector<FatEntry> entries_;
  std::vector<const FatEntry*> chosen_;
  std::string long_name_;
  unsigned counter_ = 0;
  DirCounts totals_;
};

bool FatLister::Chooses(const FatEntry& entry) const {
  if (selection_.select() == DirSelect::kPattern && IsDot(entry))
    return selection_.pattern()->MatchesEverything();
  const std::string_view name =
      entry.long_name.empty() ? entry.short_name.view() : std::string_view(entry.long_name);
  return selection_.Chooses(selection_.pattern(), entry.short_name.view(), name, entry.short_name);
}

// Lists one folder's block and collects the folders below it to walk; false when the folder
// cannot be read.
bool FatLister::ListFolder(const Folder& folder, bool at_root, std::vector<Folder>& below) {
  if (!volume_.ReadDirectory(folder.entry, entries_)) return false;
  path_ = folder.path;
  chosen_.clear();
  const bool walk_hidden = (switches_.excluded & kAttributeHidden) == 0;
  std::vector<const FatEntry*> dots;
  for (const FatEntry& entry : entries_) {
    if (++counter_ % kInterruptStride == 0 && context_.interrupted != nullptr &&
        *context_.interrupted != 0) {
      stopped_ = true;
      return true;
    }
    const unsigned attributes = DirAttributesOf(entry.attributes);
    if (switches_.subdirectories && entry.IsDirectory() && !IsDot(entry) &&
        (walk_hidden || (attributes & kAttributeHidden) == 0)) {
      std::string path = folder.path;
      if (path.back() != '\\') path += '\\';
      path.append(entry.short_name.view());
      std::string path_below;
      if (receiver_ != nullptr) {
        path_below = folder.below;
        if (!path_below.empty()) path_below += '/';
        path_below.append(NameOf(entry, long_name_));
      }
      below.push_back({entry, std::move(path), std::move(path_below)});
    }
    if (!Chooses(entry) || !selection_.Passes(attributes)) continue;
    (IsDot(entry) && !at_root ? dots : chosen_).push_back(&entry);
  }
  if (receiver_ != nullptr) {
    HandOut(folder);
    return true;
  }
  if (!switches_.order.empty()) {
    std::stable_sort(chosen_.begin(), chosen_.end(), [&](const FatEntry* a, const FatEntry* b) {
      return OrdersBefore(
          switches_.order,
          {a->short_name, DirAttributesOf(a->attributes), a->size, a->date << 16 | a->time},
          {b->short_name, DirAttributesOf(b->attributes), b->size, b->date << 16 | b->time});
    });
  }
  chosen_.insert(chosen_.begin(), dots.begin(), dots.end());
  if (chosen_.empty() && switches_.subdirectories) return true;
  if (!switches_.bare) {
    if (switches_.subdirectories) out_.append("\r\n");
    AppendDirectoryOf(out_, path_);
    out_.append("\r\n");
  }
  if (chosen_.empty()) return true;
  std::uint64_t files = 0;
  std::uint64_t directories = 0;
  std::uint64_t bytes = 0;
  for (const FatEntry* entry : chosen_) {
    EmitEntry(*entry);
    if (entry->IsDirectory()) {
      ++directories;
    } else {
      ++files;
      bytes += entry->size;
    }
  }
  ++totals_.blocks;
  totals_.listed += chosen_.size();
  totals_.files += files;
  totals_.directories += directories;
  totals_.bytes += bytes;
  if (switches_.bare) return true;
  AppendFileCount(out_, context_.personality, dos_ ? files + directories : files, bytes);
  if (!switches_.subdirectories) {
    AppendFree(out_, context_.personality, directories,
               std::uint64_t{volume_.free_clusters()} * volume_.cluster_bytes());
  }
  return true;
}

// The folder and its chosen entries, "." and ".." left out, to the receiver.
void FatLister::HandOut(const Folder& folder) {
  receiver_->Folder(folder.below);
  for (const FatEntry* entry : chosen_) {
    if (IsDot(*entry)) continue;
    receiver_->Entry(WalkEntry{NameOf(*entry, long_name_), entry->IsDirectory() ? 0 : entry->size,
                               entry->IsDirectory()});
  }
}

void FatLister::EmitEntry(const FatEntry& entry) {
  if (switches_.bare && IsDot(entry)) return;
  std::string_view long_name = entry.short_name.view();
  if (!entry.long_name.empty()) {
    long_name_.clear();
    AppendHostNameAsCp437(long_name_, entry.long_name);
    long_name = long_name_;
  }
  const EntryStyle style{context_.personality, switches_.bare, switches_.subdirectories,
                         switches_.lower_case};
  AppendStyledEntry(out_, style, entry.short_name, long_name, path_, entry.IsDirectory(),
                    entry.size,
                    switches_.bare ? ListingTime{} : StoredDosTime(entry.date, entry.time));
  if (out_.size() >= kListingChunk) Flush();
}

// Depth first, each folder's block before those of the folders in it, in on-disk order. A
// folder met twice (a directory entry pointing back up) is not walked again.
bool FatLister::Walk(Folder top) {
  // The root is walked once at most, also where an entry names FAT32's root cluster: it
  // stands for the root as cluster 0 does.
  std::unordered_set<std::uint32_t> seen = {0, volume_.root_cluster()};
  const bool at_root = top.entry.cluster == 0;
  seen.insert(top.entry.cluster);
  std::vector<Folder> below;
  if (!ListFolder(top, at_root, below)) return false;
  WalkBelow(
      std::move(below),
      [this](const Folder& folder, std::vector<Folder>& in_it) {
        return ListFolder(folder, false, in_it);
      },
      [&seen](const Folder& folder) {
        return folder.entry.cluster != 0 && seen.insert(folder.entry.cluster).second;
      });
  return true;
}

// Where the listing starts and what it selects there: a whole folder, a pattern, or one file.
HostPath FatLister::Locate(std::string_view target) {
  const TargetSplit split = SplitTarget(target);
  std::string parent(target.substr(0, split.cut));
  if (parent.empty()) parent = std::string{drive_, ':'};
  if (selection_.TakePattern(split)) return Resolve(context_.drives, parent);
  HostPath where = Resolve(context_.drives, target);
  switch (selection_.TakeFound(split, where.found,
                               where.found && where.volume->fat_entry.IsDirectory(),
                               std::string(where.volume->fat_entry.short_name.view()))) {
    case DirSelection::Start::kThere: return where;
    case DirSelection::Start::kNotFound: where.found = false; return where;
    case DirSelection::Start::kInParent: break;
  }
  const bool parent_found = where.parent_found;
  where = Resolve(context_.drives, parent);
  where.found = parent_found && where.found && where.volume->fat_entry.IsDirectory();
  return where;
}

void FatLister::Run(char drive, std::string_view target) {
  drive_ = drive;
  out_.reserve(kListingChunk + 4096);
  const HostPath where = Locate(target);
  if (!switches_.bare && receiver_ == nullptr)
    AppendHeader(out_, drive_, volume_.serial(), volume_.label());
  const VolumePlace& place = *where.volume;
  if (!where.found || !place.fat_entry.IsDirectory()) return Fail("Path not found", ENOENT);
  if (!Walk({place.fat_entry, std::string{drive_, ':'} + place.path, ""}))
    return Fail(UnreadableMessage(), EIO);
  if (stopped_ || receiver_ != nullptr) return Flush();
  EndListing(out_, context_.output, context_.personality, switches_.subdirectories, switches_.bare,
             totals_, std::uint64_t{volume_.free_clusters()} * volume_.cluster_bytes());
}

}  // namespace

unsigned DirAttributesOf(unsigned char fat_attributes) {
  unsigned attributes = 0;
  if (fat_attributes & kFatDirectory) attributes |= kAttributeDirectory;
  if (fat_attributes & kFatHidden) attributes |= kAttributeHidden;
  if (fat_attributes & kFatSystem) attributes |= kAttributeSystem;
  if (fat_attributes & kFatReadOnly) attributes |= kAttributeReadOnly;
  if (fat_attributes & kFatArchive) attributes |= kAttributeArchive;
  return attributes;
}

bool FatDir(CommandContext& context, const DirSwitches& switches, std::string_view target,
            WalkReceiver* receiver) {
  const char drive =
      UpperAscii(target.size() >= 2 && target[1] == ':' ? target[0] : context.drives.current());
  const FatVolume* volume = context.drives.Fat(drive);
  if (volume == nullptr) return false;
  FatLister(context, switches, *volume, receiver).Run(drive, target);
  return true;
}

}  // namespace host
