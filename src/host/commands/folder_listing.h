// The listing of one host folder for DIR: its names read, its entries looked at and given
// their short names, chosen, and its block written, as DIR's text or as the walk's entries.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/commands/dir_layout.h"
#include "host/commands/dir_selection.h"
#include "host/commands/dir_switches.h"
#include "host/commands/dos_commands.h"
#include "host/names/short_names.h"
#include "host/names/wildcard.h"
#include "host/walk_entries.h"

namespace host {

/// What the listings of all the folders of one DIR share, on every thread.
struct FolderListingSettings {
  /// With a `receiver` the folders are listed as the walk's records (walk_records.h), handed
  /// to it in place of the listing's text.
  FolderListingSettings(CommandContext& context, const DirSwitches& switches,
                        const DirSelection& selection, unsigned helpers,
                        WalkReceiver* receiver = nullptr);

  /// Hands on what the writer has listed and empties it: the text to the command's output,
  /// the records to the receiver.
  void HandOn(std::string& out) const;

  CommandContext& context;
  WalkReceiver* const receiver;
  const DirSwitches& switches;
  const DirSelection& selection;
  const bool dos;
  const unsigned helpers;        // threads that look at the entries of a wide folder (1: none)
  std::uint64_t free_bytes = 0;  // set before the first folder is listed
  /// A folder of more names is not held but read as a stream, a window of names at a time.
  std::size_t stream_above = std::size_t{1} << 18;
  std::size_t stream_window = std::size_t{1} << 14;
  const std::unique_ptr<const LocalClock> clock = std::make_unique<LocalClock>();
  std::atomic<bool> interrupt = false;  // a signal arrived, as the writer saw it
};

/// An entry to look at or to show: its name's index in the folder and what DIR shows of it.
struct FolderEntry {
  std::uint32_t index;
  std::uint16_t attributes;
  std::uint16_t error;  // the errno of a look that failed; 0 when it did not
  std::uint64_t size;
  std::int64_t mtime;
};

/// What listing one folder gives; the writer keeps one per depth, reused from folder to
/// folder.
struct FolderLevel {
  NameList names;
  std::vector<ShortName> short_names;
  std::vector<FolderEntry> entries;
  std::vector<std::uint32_t> below;  // the sub-folders to walk into, in order
  std::vector<std::uint8_t> marks;   // of the entries while they are looked at
  std::uint64_t met = 0;  // names read; a folder too large to hold keeps only its sub-folders'
  DirCounts counts;
  int blind = 0;         // why entries could not be looked at; 0 when all could
  bool stopped = false;  // a signal arrived during the listing
  std::string text;      // the block (or the records), when a worker wrote it
};

/// One folder to list.
struct FolderJob {
  int fd;                 // the folder, open for reading
  std::string_view path;  // as its heading shows it; for the records, its path below the target
  std::int64_t here;      // the times of its "." and ".."
  std::int64_t up;
  bool at_root;  // a drive's root: no "." and ".."
  std::size_t most_names = std::numeric_limits<std::size_t>::max();  // more: kTooLarge
};

enum class Listed { kWhole, kUnreadable, kTooLarge };

/// The thread a lister runs on: the writer puts out what it lists as it goes, reads the
/// signal mark itself and may look at a wide folder's entries on helper threads; a worker
/// lists a folder into the level's text.
enum class ListingThread { kWriter, kWorker };

/// What one thread makes of a piece of a window: the lines of its chosen entries and what
/// they count.
struct WindowPiece {
  std::string text;
  std::string long_name;             // room for a name in code page 437
  std::vector<std::uint32_t> below;  // the sub-folders to walk, as indices into the names
  DirCounts counts;
  std::uint64_t shown = 0;  // lines written
  int blind = 0;
};

/// A window of a folder too large to hold: named on the writer, then looked at and written
/// (a piece on each of several threads) while the writer names the next.
struct StreamWindow {
  NameList names;
  std::vector<ShortName> short_names;
  std::vector<FolderEntry> entries;
  std::vector<std::uint8_t> marks;
  std::vector<WindowPiece> pieces;
  bool stopped = false;
  bool failed = false;  // out of memory
};

/// Lists folders on one thread, with what that thread needs of its own.
class FolderLister {
 public:
  FolderLister(FolderListingSettings& settings, ListingThread thread);

  /// Reads the folder and writes its block to `out`: every entry looked at, given its short
  /// name, chosen and formatted. On the writer the text is handed on whenever it holds a
  /// chunk. kUnreadable with errno set.
  Listed List(const FolderJob& job, FolderLevel& level, std::string& out);
  /// Whether a signal arrived. The writer (and the threads it starts to look at one folder's
  /// entries) reads the mark the signal handler sets and passes it on; workers read what it
  /// passed on.
  bool Interrupted() const;

 private:
  Listed ListStreamed(const FolderJob& job, FolderLevel& level, DirectoryStream& stream,
                      std::string& out);
  void Look(int fd, const char* name, FolderEntry& entry, std::uint8_t& marks) const;
  void LookAll(int fd, const NameList& names, std::vector<FolderEntry>& entries,
               std::vector<std::uint8_t>& marks, bool& stopped) const;
  bool NameWindow(StreamWindow& window, std::uint32_t& position);
  void WriteWindow(const FolderJob& job, StreamWindow& window) const;
  void WritePiece(const FolderJob& job, StreamWindow& window, std::size_t begin, std::size_t end,
                  WindowPiece& piece, std::atomic<bool>& stop) const;
  /// Whether the entry is to be looked at: chosen, or a folder the walk may enter.
  std::uint8_t MarksOf(std::string_view name, unsigned char type,
                       const ShortName& short_name) const;
  void BeginBlock(const FolderJob& job, bool dots, std::string& out);
  void EndBlock(FolderLevel& level, std::uint64_t count, std::string& out);
  void EmitBlock(FolderLevel& level, const FolderJob& job, bool dots, std::string& out);
  void AppendLine(const ShortName& short_name, std::string_view host_name, const FolderEntry& entry,
                  std::string_view dos_path, std::string& out, std::string& long_name_room) const;
  void EmitEntry(const ShortName& short_name, std::string_view host_name, const FolderEntry& entry,
                 std::string_view dos_path, std::string& out);
  void Sort(FolderLevel& level) const;

  FolderListingSettings& settings_;
  const ListingThread thread_;
  const std::unique_ptr<DosPattern> pattern_;  // this thread's copy
  ShortNamer namer_;
  // A folder too large to hold, read a window at a time.
  std::array<StreamWindow, 3> windows_;
  std::string long_name_;
  unsigned counter_ = 0;
};

}  // namespace host
