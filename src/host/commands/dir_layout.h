// The lines of a DIR listing, laid out as MS-DOS 6.22 and Windows 95 lay them out.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/commands/dos_commands.h"
#include "host/names/short_names.h"

namespace host {

/// The local date and time of an entry, to the minute.
struct ListingTime {
  std::int64_t year = 1980;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
};

/// A date and time as FAT's entries and exFAT's stamps store them, shown as stored: the year
/// from 1980 in the date's top 7 bits, its month and day, the time's hours and minutes.
ListingTime StoredDosTime(std::uint16_t date, std::uint16_t time);

/// Turns modification times into local time. The zone's offset is looked up for the start
/// and the end of each UTC day of time stamps met and kept: a day with one offset converts
/// without the time-zone code, so a listing of a million entries asks it a few thousand
/// times at most; only on the day of a change is every time stamp looked up on its own. One
/// clock serves every thread of a listing: the days are kept in atomic slots, since the C
/// library's zone code takes a lock of its own on every call.
class LocalClock {
 public:
  LocalClock();
  ListingTime Convert(std::int64_t seconds) const;

 private:
  // The day, its offset and whether the offset changes during it, packed; 0 while unused.
  mutable std::array<std::atomic<std::uint64_t>, 16384> cache_{};
};

/// One entry as its line shows it.
struct EntryLine {
  std::string_view base;       // the short name's base, at most 8 characters
  std::string_view extension;  // at most 3
  bool directory = false;
  std::uint64_t size = 0;
  ListingTime time;
  std::string_view long_name;  // code page 437; shown by the long-name personality only
};

/// Appends the entry line with its CR LF: name in 1-8, extension in 10-12, the size ending at
/// column 26 (or <DIR>), the date with its first "-" at column 30 (6.22) or 31 (95), the time
/// ending at column 43, and for 95 the long name from column 45.
void AppendEntry(std::string& out, Personality personality, const EntryLine& entry);

/// How the switches show the entries: /B the name alone (after its folder's path with /S), /L
/// the short name in lower case.
struct EntryStyle {
  Personality personality = Personality::kWindows95;
  bool bare = false;
  bool with_folder = false;
  bool lower_case = false;
};

/// Appends one entry as DIR shows it: the line of AppendEntry, or bare the short name for 6.22
/// and the long name (code page 437) for 95, each with its CR LF.
void AppendStyledEntry(std::string& out, const EntryStyle& style, const ShortName& short_name,
                       std::string_view long_name, std::string_view dos_path, bool directory,
                       std::uint64_t size, const ListingTime& time);

/// The size as the 14 columns before the date show it: with "," between groups of three when
/// that fits in 13, else the bare digits, else (beyond 14 digits) the exponent form.
std::string_view SizeText(std::uint64_t size, std::array<char, 32>& buffer);

/// A count with "," between groups of three.
std::string_view Grouped(std::uint64_t value, std::array<char, 32>& buffer);

/// The first three lines: an empty line, the label line (" Volume in drive F is PHOTOS", or
/// "has no label" for an empty label) and the serial number line.
void AppendHeader(std::string& out, char drive, std::uint32_t serial, std::string_view label = {});

/// " Directory of C:\PATH".
void AppendDirectoryOf(std::string& out, std::string_view dos_path);

/// "        5 file(s)         64,087 bytes" in the personality's columns.
void AppendFileCount(std::string& out, Personality personality, std::uint64_t count,
                     std::uint64_t bytes);

/// The free-space line; for 95 it also counts the directories ("         3 dir(s) ...").
void AppendFree(std::string& out, Personality personality, std::uint64_t directories,
                std::uint64_t free_bytes);

/// A DIR target cut where its last component begins: after the drive ("C:") and after the
/// last "\" or "/". `last` is that component, empty for a target ending in a separator.
struct TargetSplit {
  std::size_t after_drive = 0;
  std::size_t cut = 0;
  std::string_view last;
};
TargetSplit SplitTarget(std::string_view target);

/// What a DIR target selects in the folder the listing starts in: every entry, the entries its
/// last component matches as a pattern, or the one file it names.
enum class DirSelect { kAll, kPattern, kOneName };

/// The selection of a target cut as `split` whose last component has no wildcards (one with
/// them is a pattern), none for a path that is not found: `found` the whole target, and
/// `folder` when it is one.
std::optional<DirSelect> SelectFor(const TargetSplit& split, bool found, bool folder,
                                   bool subdirectories);

/// Hands the listing text held on to the command's output and empties the holder.
void HandOn(std::string& text, CommandOutput& output);

/// Hands the text held on, then writes `message` where DIR's messages go.
void HandOnThenSay(std::string& text, CommandOutput& output, std::string_view message);

/// What the blocks of a listing count.
struct DirCounts {
  std::uint64_t files = 0;
  std::uint64_t directories = 0;
  std::uint64_t bytes = 0;
  std::uint64_t listed = 0;
  std::uint64_t blocks = 0;
};

/// The end of a listing that ran to its end: with /S (and not /B) the totals of all its
/// blocks, then "File not found" when it listed nothing; the text held is handed on.
void EndListing(std::string& out, CommandOutput& output, Personality personality,
                bool subdirectories, bool bare, const DirCounts& totals, std::uint64_t free_bytes);

}  // namespace host
