// The exFAT volume reader: every read a pread checked against the size of the file, every
// cluster number checked against the heap before it is used, every chain walked with the
// loop check, and directories read a piece at a time.
#include "host/exfat/exfat_volume.h"

#include <algorithm>

#include "host/volume/partition_table.h"
#include "host/volume/utf16_names.h"

namespace host {
namespace {

// Opening a volume goes in steps that rest on each other: the boot region gives the layout, the
// layout the FAT, the FAT the root's chain, and the root's entries the bitmap and the up-case
// table. After that, Runs turns a stream's first cluster into runs, ReadRuns fetches their bytes,
// and EntrySetReader makes entries of a directory's bytes. The public reads take mutex_ once and
// the private helpers below them do not, because they share fat_, bitmap_ and runs_ under that one
// lock.
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFF;
// The largest directory the format allows; a longer chain is a damaged one.
constexpr std::uint64_t kLargestDirectory = std::uint64_t{256} << 20;
// The up-case table maps at most every UTF-16 character.
constexpr std::uint64_t kLargestUpcase = 2 * 0x10000;
// Directories are read in pieces of this size.
constexpr std::size_t kPieceBytes = 64 * 1024;

constexpr unsigned char kBitmapEntry = 0x81;
constexpr unsigned char kUpcaseEntry = 0x82;
constexpr unsigned char kLabelEntry = 0x83;

// Rounds up, so a partly filled cluster counts whole: 9000 bytes in clusters of 4096 give (9000 +
// 4095) / 4096 = 3.
std::uint64_t CeilDiv(std::uint64_t value, std::uint64_t by) {
  return (value + by - 1) / by;
}

}  // namespace

std::shared_ptr<ExfatVolume> ExfatVolume::Open(const std::string& path, int partition) {
  // The constructor is private, which std::make_shared could not call, so the new object is handed
  // to the pointer directly.
  std::shared_ptr<ExfatVolume> volume(new ExfatVolume());
  volume->file_ = VolumeFile(path);
  unsigned char sector[512];
  if (!volume->file_.ReadAt(0, sector, sizeof sector))
    throw VolumeError("too short for an exFAT volume");
  // An exFAT boot sector ends in 55 AA as a partition table does: it is read as a volume only.
  if (IsExfatBootSector(sector)) {
    if (partition != 0) throw VolumeError("no partition table: the file is one volume");
    std::string why;
    bool cut_short = false;
    if (!volume->Load(0, why, cut_short)) throw VolumeError(why, cut_short);
    return volume;
  }
  LoadVolumeIn(volume->file_, partition, IsExfatPartitionType,
               [&](std::uint64_t offset, std::string& why, bool& cut_short) {
                 return volume->Load(offset, why, cut_short);
               });
  return volume;
}

bool ExfatVolume::Load(std::uint64_t offset, std::string& why, bool& cut_short) {
  if (!ReadBootRegion(file_, offset, layout_, from_backup_, why, cut_short)) return false;
  fat_ = FatTable(file_.fd(), layout_.FatOffset(), FileSystem::kExfat, layout_.clusters);
  // The cached counts belong to one FAT and one bitmap; loading at another offset must drop them.
  counted_ = bad_counted_ = false;
  if (!fat_.Readable()) {
    why = "truncated: the FAT cannot be read";
    return false;
  }
  return LoadRoot(why);
}

// The root's bitmap, up-case table and label entries, which stand before its files.
bool ExfatVolume::LoadRoot(std::string& why) {
  const std::uint64_t cluster_bytes = layout_.cluster_bytes();
  if (!Runs(layout_.root_cluster, false, 1, kLargestDirectory / cluster_bytes, root_runs_)) {
    why = "the root directory's clusters are damaged";
    return false;
  }
  root_ = ExfatEntry();
  root_.attributes = kExfatDirectory;
  root_.first_cluster = layout_.root_cluster;
  // No entry states the root's size, so its chain does: two clusters of 4096 bytes make 8192.
  root_.size = root_.valid_size = ClusterCount(root_runs_) * cluster_bytes;
  const unsigned char* bitmap = nullptr;
  const unsigned char* upcase = nullptr;
  unsigned char bitmap_entry[32];
  unsigned char upcase_entry[32];
  std::vector<unsigned char> piece(kPieceBytes);
  label_.clear();
  bool ended = false;
  for (std::uint64_t at = 0; at < root_.size && !ended; at += kPieceBytes) {
    const auto size =
        static_cast<std::size_t>(std::min<std::uint64_t>(kPieceBytes, root_.size - at));
    if (!ReadRuns(file_, layout_, root_runs_, at, piece.data(), size)) {
      why = "the root directory cannot be read";
      return false;
    }
    for (std::size_t i = 0; i + 32 <= size; i += 32) {
      const unsigned char* raw = piece.data() + i;
      // A type byte of zero ends the directory; the flag stops the outer loop too, so no further
      // piece is read.
      if (raw[0] == 0x00) {
        ended = true;
        break;
      }
      // With two FATs, the bitmap of the FAT in use.
      if (raw[0] == kBitmapEntry && bitmap == nullptr &&
          ((raw[1] & 1u) != 0) == layout_.second_active) {
        // Copied out because the next piece overwrites the buffer raw points into; the pointer set
        // below also marks the entry as found, so a later one is ignored.
        std::copy(raw, raw + 32, bitmap_entry);
        bitmap = bitmap_entry;
      } else if (raw[0] == kUpcaseEntry && upcase == nullptr) {
        std::copy(raw, raw + 32, upcase_entry);
        upcase = upcase_entry;
      } else if (raw[0] == kLabelEntry && label_.empty()) {
        std::u16string label;
        // The stored count is capped at 11 characters, which end at byte 2 + 2 * 11 = 24, so a
        // damaged count cannot lead past the 32-byte entry.
        for (unsigned k = 0; k < std::min<unsigned>(raw[1], 11); ++k)
          label += static_cast<char16_t>(Le16(raw + 2 + 2 * k));
        label_ = Utf16ToUtf8(label);
      }
    }
  }
  if (bitmap == nullptr) {
    why = "the root directory holds no allocation bitmap";
    return false;
  }
  // One bit for each cluster, rounded up to whole bytes: 64 clusters need 8 bytes. A longer stored
  // bitmap is accepted, a shorter one refused.
  const std::uint64_t bitmap_bytes = CeilDiv(layout_.clusters, 8);
  bitmap_runs_.clear();
  if (Le64(bitmap + 24) < bitmap_bytes ||
      !Runs(Le32(bitmap + 20), false, CeilDiv(bitmap_bytes, cluster_bytes), 0, bitmap_runs_)) {
    why = "the allocation bitmap is damaged";
    return false;
  }
  bitmap_ = AllocationBitmap(file_, layout_, bitmap_runs_);
  if (upcase == nullptr) {
    why = "the root directory holds no up-case table";
    return false;
  }
  const std::uint64_t upcase_bytes = Le64(upcase + 24);
  upcase_runs_.clear();
  // The cap bounds the allocation before the length is judged. The test below refuses a larger
  // length before it reads, so table.size() equals upcase_bytes whenever the table is filled.
  std::vector<unsigned char> table(
      static_cast<std::size_t>(std::min(upcase_bytes, kLargestUpcase)));
  if (upcase_bytes == 0 || upcase_bytes > kLargestUpcase ||
      !Runs(Le32(upcase + 20), false, CeilDiv(upcase_bytes, cluster_bytes), 0, upcase_runs_) ||
      !ReadRuns(file_, layout_, upcase_runs_, 0, table.data(), table.size()) ||
      UpcaseChecksum(table.data(), table.size()) != Le32(upcase + 4)) {
    why = "the up-case table is damaged";
    return false;
  }
  upcase_ = UpcaseTable::FromStored(table.data(), table.size());
  return true;
}

// A contiguous stream becomes a single computed run, without a look at the FAT or at `most`. A
// chain is followed to its end mark even when `needed` is met sooner, so the runs may hold more
// clusters than the data takes, and a loop behind the data still fails.
bool ExfatVolume::Runs(std::uint32_t first, bool contiguous, std::uint64_t needed,
                       std::uint64_t most, ClusterRuns& runs) const {
  runs.clear();
  // Cluster numbers start at 2, so a heap of 64 clusters ends at 65.
  const std::uint64_t last = std::uint64_t{layout_.clusters} + 1;
  if (contiguous) {
    if (needed == 0) return true;
    // Compared as the room left from first: with last 65 and first 64 there is room for 65 - 64 +
    // 1 = 2 clusters, and a need of 3 fails.
    if (first < 2 || first > last || needed > last - first + 1) return false;
    runs.push_back({first, needed});
    return true;
  }
  LoopWatch watch;
  std::uint64_t length = 0;
  for (std::uint32_t cluster = first;;) {
    // Tested before the cluster is added or its FAT entry read, so a link of 0, as a free cluster
    // holds, ends the walk as damage.
    if (cluster < 2 || cluster > last || !watch.Passes(cluster)) return false;
    AddCluster(runs, cluster);
    // A `most` of 0 sets no limit; the loop check alone then ends an endless chain.
    if (++length > most && most != 0) return false;
    const std::uint32_t next = fat_.Next(cluster);
    if (next == kEndOfChain) break;
    cluster = next;
  }
  return length >= needed;
}

bool ExfatVolume::Claim(const ClusterRuns& runs, ExfatWalk& walk) const {
  bool whole = true;
  for (const ClusterRun& run : runs) {
    // Claim stands left of the &&, so the remaining runs are claimed even after one has failed;
    // the bitmap is asked only while the stream is still whole.
    whole = walk.claims_.Claim(run.first, run.count) && whole;
    whole = whole && bitmap_.AllInUse(run.first, run.count);
  }
  return whole;
}

// Claims the volume's own clusters before those of any entry, so a file whose chain enters the
// bitmap, the up-case table or the root is the one left out.
void ExfatVolume::StartWalk(ExfatWalk& walk) const {
  walk.started_ = true;
  for (const ClusterRuns* runs : {&bitmap_runs_, &upcase_runs_, &root_runs_}) {
    for (const ClusterRun& run : *runs) walk.claims_.Claim(run.first, run.count);
  }
}

bool ExfatVolume::CheckStream(const ExfatEntry& entry) const {
  runs_.clear();
  if (entry.valid_size > entry.size) return false;
  if (entry.IsDirectory() && entry.size > kLargestDirectory) return false;
  // An empty stream holds no clusters: its first cluster is not looked at, and runs_ stays empty,
  // which counts as 0 clusters.
  if (entry.size == 0) return true;
  return Runs(entry.first_cluster, entry.contiguous, CeilDiv(entry.size, layout_.cluster_bytes()),
              0, runs_);
}

ExfatRead ExfatVolume::ReadDirectory(const ExfatEntry& directory, std::vector<ExfatEntry>& entries,
                                     ExfatWalk* walk) const {
  entries.clear();
  const ExfatRead read =
      VisitDirectory(directory, walk, [&](const ExfatEntry& entry, bool claimed) {
        if (claimed) entries.push_back(entry);
        return true;
      });
  // A read can fail after earlier pieces gave entries; clearing them keeps a part of a folder from
  // passing as the whole.
  if (!read.readable) entries.clear();
  return read;
}

ExfatRead ExfatVolume::VisitDirectory(
    const ExfatEntry& directory, ExfatWalk* walk,
    const std::function<bool(const ExfatEntry&, bool claimed)>& visit) const {
  // Held while visit runs. A std::mutex cannot be locked again by the same thread, which is why
  // visit must not call the volume.
  const std::lock_guard<std::mutex> lock(mutex_);
  return VisitLocked(directory, walk, visit);
}

ExfatRead ExfatVolume::VisitLocked(
    const ExfatEntry& directory, ExfatWalk* walk,
    const std::function<bool(const ExfatEntry&, bool claimed)>& visit) const {
  ExfatRead read;
  if (walk != nullptr && !walk->started_) StartWalk(*walk);
  const std::uint64_t cluster_bytes = layout_.cluster_bytes();
  // The directory's own runs stay in a local, since CheckStream overwrites runs_ for each entry
  // while these are still being read.
  ClusterRuns runs;
  if (!directory.IsDirectory() || directory.size > kLargestDirectory ||
      !Runs(directory.first_cluster, directory.contiguous, CeilDiv(directory.size, cluster_bytes),
            kLargestDirectory / cluster_bytes, runs))
    return read;
  // Lives across the pieces, so a set that begins at the end of one piece is completed from the
  // next.
  EntrySetReader sets(upcase_);
  std::vector<unsigned char> piece(kPieceBytes);
  ExfatEntry entry;
  bool ended = false;
  for (std::uint64_t at = 0; at < directory.size && !ended; at += kPieceBytes) {
    const auto size =
        static_cast<std::size_t>(std::min<std::uint64_t>(kPieceBytes, directory.size - at));
    if (!ReadRuns(file_, layout_, runs, at, piece.data(), size)) return read;
    // A full piece holds 65536 / 32 = 2048 entries exactly, so no entry is split between two
    // pieces.
    for (std::size_t i = 0; i + EntrySetReader::kEntryBytes <= size && !ended;
         i += EntrySetReader::kEntryBytes) {
      switch (sets.Take(piece.data() + i, entry)) {
        case EntrySetReader::Took::kNothing: break;
        case EntrySetReader::Took::kEnd: ended = true; break;
        case EntrySetReader::Took::kEntry:
          // A stream that cannot be followed is counted but neither claimed nor shown to visit, so
          // it takes no clusters from other streams in the walk.
          if (!CheckStream(entry)) {
            ++read.damaged;
            break;
          }
          entry.clusters = ClusterCount(runs_);
          const bool claimed = walk == nullptr || Claim(runs_, *walk);
          if (!claimed) ++read.damaged;
          if (!visit(entry, claimed)) ended = true;
          break;
      }
    }
  }
  sets.Finish();
  read.readable = true;
  // Adds the sets that failed their own checks to the streams counted above.
  read.damaged += sets.damaged();
  return read;
}

bool ExfatVolume::ReadFile(const ExfatEntry& file, std::string& bytes) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  bytes.clear();
  if (file.IsDirectory() || file.valid_size > file.size) return false;
  if (file.size == 0) return true;
  ClusterRuns runs;
  if (!Runs(file.first_cluster, file.contiguous, CeilDiv(file.size, layout_.cluster_bytes()), 0,
            runs))
    return false;
  // The whole size is zeroed first and only the valid part read over it: with a size of 10 and a
  // valid size of 4, the last 6 bytes stay zero. After a failed read bytes keeps its full length,
  // so callers must go by the result.
  bytes.assign(static_cast<std::size_t>(file.size), '\0');
  return ReadRuns(file_, layout_, runs, 0, bytes.data(), static_cast<std::size_t>(file.valid_size));
}

bool ExfatVolume::StreamClusters(const ExfatEntry& entry, std::uint64_t& clusters) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  clusters = 0;
  if (entry.size == 0) return true;
  ClusterRuns runs;
  if (!Runs(entry.first_cluster, entry.contiguous, CeilDiv(entry.size, layout_.cluster_bytes()), 0,
            runs))
    return false;
  // Counts what the chain really holds, which can be more than the size needs.
  clusters = ClusterCount(runs);
  return true;
}

std::uint32_t ExfatVolume::free_clusters() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  // The cache is filled under the lock, so two callers cannot both count.
  if (!counted_) {
    free_ = bitmap_.CountFree();
    counted_ = true;
  }
  return free_;
}

std::uint32_t ExfatVolume::bad_clusters() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!bad_counted_) {
    bad_ = fat_.Count().bad;
    bad_counted_ = true;
  }
  return bad_;
}

}  // namespace host
