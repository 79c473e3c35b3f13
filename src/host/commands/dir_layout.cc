// DIR's entry, header and summary lines, written into the listing's buffer without allocation.
#include "host/commands/dir_layout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "host/text.h"

namespace host {
namespace {

// Builds a DIR listing as text: header, directory line, entries, counts and closing totals are
// appended to a string the caller owns. Entry times arrive as a ListingTime, made from stored date
// bits or by LocalClock, which turns UTC seconds into local time through a cache of day offsets.
// AppendStyledEntry writes a bare name itself and passes the full form to AppendEntry, which fills
// fixed columns. Numbers are written into a caller's buffer and returned as views of it, so a view
// must be used before that buffer is filled again. The text is held until HandOn passes it to the
// output.
constexpr std::int64_t kSecondsPerDay = 86400;
// Far beyond any file system's time stamps; keeps the arithmetic below from overflowing.
constexpr std::int64_t kTimeLimit = std::int64_t{1} << 50;

// Rounds toward minus infinity, where "/" rounds toward zero, so moments before 1970 fall in the
// right day: FloorDiv(-1, 86400) is -1, not 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Gregorian date of a day count from 1970-01-01.
void CivilFromDays(std::int64_t days, ListingTime& time) {
  // Counts from 0000-03-01 instead, so a leap day comes last in its year and cannot shift the
  // months before it. Day 0 becomes 719468: era 4, yoe 369, doy 306, mp 10, which gives
  // 1970-01-01.
  days += 719468;
  const std::int64_t era = FloorDiv(days, 146097);
  const std::int64_t doe = days - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  time.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  time.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February end a year that began in March, so they belong to the next calendar year.
  time.year = yoe + era * 400 + (time.month <= 2 ? 1 : 0);
}

// The zone's offset from UTC at a moment, in seconds.
long OffsetAt(std::int64_t seconds) {
  const std::time_t at = static_cast<std::time_t>(seconds);
  std::tm local{};
  // A moment the library cannot convert is shown in UTC.
  return localtime_r(&at, &local) != nullptr ? local.tm_gmtoff : 0;
}

// A day of the clock's cache in one word: the day from bit 20, the offset (less than a day
// either way) from bit 2, whether it changes in bit 1, and bit 0 set once used.
struct DaySlot {
  static constexpr std::int64_t kDayBias = std::int64_t{1} << 36;
  // Must exceed a day's 86400 seconds and match the 18-bit mask in Unpack: an offset of -3600 is
  // stored as 127472, so no sign reaches the neighbouring bits.
  static constexpr std::int64_t kOffsetBias = std::int64_t{1} << 17;
  std::int64_t day = 0;
  std::int64_t offset = 0;
  bool changes = false;
  bool used = false;

  static DaySlot Unpack(std::uint64_t word) {
    if ((word & 1) == 0) return {};
    return {static_cast<std::int64_t>(word >> 20) - kDayBias,
            static_cast<std::int64_t>((word >> 2) & 0x3FFFF) - kOffsetBias, (word & 2) != 0, true};
  }
  std::optional<std::uint64_t> Pack() const {
    // An offset too wide for its 18 bits would spill into the day, so it is not packed and Convert
    // leaves the slot as it was.
    if (offset <= -kOffsetBias || offset >= kOffsetBias) return std::nullopt;
    return static_cast<std::uint64_t>(day + kDayBias) << 20 |
           static_cast<std::uint64_t>(offset + kOffsetBias) << 2 | (changes ? 2u : 0u) | 1u;
  }
};

void Pad(std::string& out, std::size_t count) {
  out.append(count, ' ');
}

// Right-aligned in width columns; a text too wide for them still keeps one blank before it
// when it follows a word.
void AppendRight(std::string& out, std::string_view text, std::size_t width,
                 bool after_word = false) {
  if (text.size() < width)
    Pad(out, width - text.size());
  else if (after_word)
    out += ' ';
  out.append(text);
}

// Copies text into the columns starting at field, at most width characters.
void Place(char* field, std::string_view text, std::size_t width) {
  std::memcpy(field, text.data(), std::min(text.size(), width));
}

// Needs a value from 0 to 99; others give characters that are not digits.
void PlaceTwoDigits(char* field, std::int64_t value) {
  field[0] = static_cast<char>('0' + value / 10);
  field[1] = static_cast<char>('0' + value % 10);
}

// "05-31-94" at date and the time right-aligned in the six columns at time (" 6:22a").
void PlaceDateTime(char* date, char* time, const ListingTime& when) {
  PlaceTwoDigits(date, when.month);
  date[2] = '-';
  PlaceTwoDigits(date + 3, when.day);
  date[5] = '-';
  // The second remainder keeps years before 0 in range: -1 gives 99, while 1994 gives 94.
  PlaceTwoDigits(date + 6, (when.year % 100 + 100) % 100);
  const int hour = when.hour % 12 == 0 ? 12 : when.hour % 12;
  // For hours 1 to 9 the first column is left untouched, so the caller must have blanked it.
  if (hour >= 10) time[0] = '1';
  time[1] = static_cast<char>('0' + hour % 10);
  time[2] = ':';
  PlaceTwoDigits(time + 3, when.minute);
  time[5] = when.hour < 12 ? 'a' : 'p';
}

// Fills the buffer from its end, since the lowest digit comes first, and returns a view of the
// used tail. The largest value takes 20 digits and 6 commas, which fits in 32; zero still yields
// one digit.
std::string_view Digits(std::uint64_t value, std::array<char, 32>& buffer, bool grouped) {
  char* end = buffer.data() + buffer.size();
  char* p = end;
  int count = 0;
  do {
    if (grouped && count > 0 && count % 3 == 0) *--p = ',';
    *--p = static_cast<char>('0' + value % 10);
    value /= 10;
    ++count;
  } while (value > 0);
  return {p, static_cast<std::size_t>(end - p)};
}

}  // namespace

// The fields are not checked: a month may be 0 or 15 and an hour 31, yet each still fits two
// digits. Date 0x1CBF with time 0x32C0 gives 1994-05-31 06:22.
ListingTime StoredDosTime(std::uint16_t date, std::uint16_t time) {
  ListingTime shown;
  shown.year = 1980 + (date >> 9);
  shown.month = date >> 5 & 0x0F;
  shown.day = date & 0x1F;
  shown.hour = time >> 11;
  shown.minute = time >> 5 & 0x3F;
  return shown;
}

LocalClock::LocalClock() {
  // localtime_r need not read TZ itself, so the zone is loaded here, before the first Convert.
  tzset();
}

ListingTime LocalClock::Convert(std::int64_t seconds) const {
  seconds = std::clamp(seconds, -kTimeLimit, kTimeLimit);
  const std::int64_t day = FloorDiv(seconds, kSecondsPerDay);
  // The low 14 bits of the day pick the slot, also for negative days, which works only while the
  // cache size is a power of two. Days 16384 apart share a slot, so the stored day is compared
  // below.
  std::atomic<std::uint64_t>& slot = cache_[static_cast<std::size_t>(day) & (cache_.size() - 1)];
  // Relaxed order is enough because one word holds the whole record. Threads that miss together
  // just repeat the lookup.
  const DaySlot known = DaySlot::Unpack(slot.load(std::memory_order_relaxed));
  std::int64_t offset = known.offset;
  if (!known.used || known.day != day) {
    offset = OffsetAt(day * kSecondsPerDay);
    // Compares the day's first and last second. On a day of change the offset is then taken for
    // this very moment, and the stored flag makes later calls look up their own.
    const bool changes = OffsetAt(day * kSecondsPerDay + kSecondsPerDay - 1) != offset;
    if (changes) offset = OffsetAt(seconds);
    if (const std::optional<std::uint64_t> packed = DaySlot{day, offset, changes, true}.Pack())
      slot.store(*packed, std::memory_order_relaxed);
  } else if (known.changes) {
    offset = OffsetAt(seconds);
  }
  const std::int64_t local = seconds + offset;
  const std::int64_t days = FloorDiv(local, kSecondsPerDay);
  // Stays within 0 to 86399 because the day was rounded down; with no offset, -1 second becomes
  // 23:59 of the day before.
  const std::int64_t in_day = local - days * kSecondsPerDay;
  ListingTime time;
  CivilFromDays(days, time);
  time.hour = static_cast<int>(in_day / 3600);
  time.minute = static_cast<int>(in_day % 3600 / 60);
  return time;
}

std::string_view Grouped(std::uint64_t value, std::array<char, 32>& buffer) {
  return Digits(value, buffer, true);
}

std::string_view SizeText(std::uint64_t size, std::array<char, 32>& buffer) {
  const std::string_view grouped = Digits(size, buffer, true);
  // Ten digits with three commas make 13 characters; an eleventh digit would make 14, so the
  // commas are dropped.
  if (grouped.size() <= 13) return grouped;
  const std::string_view plain = Digits(size, buffer, false);
  if (plain.size() <= 14) return plain;
  // One digit, the point, eight decimals and a two-digit exponent always make 14 characters, the
  // full width of the column.
  const int length = std::snprintf(buffer.data(), buffer.size(), "%.8E", static_cast<double>(size));
  return {buffer.data(), static_cast<std::size_t>(length)};
}

void AppendEntry(std::string& out, Personality personality, const EntryLine& entry) {
  const bool dos = personality == Personality::kMsDos622;
  char line[44];
  std::memset(line, ' ', sizeof line);
  Place(line, entry.base, 8);
  Place(line + 9, entry.extension, 3);
  if (entry.directory) {
    Place(line + (dos ? 13 : 15), "<DIR>", 5);
  } else {
    std::array<char, 32> buffer;
    const std::string_view size = SizeText(entry.size, buffer);
    // Counts back from column 26 so that the last digit lands there: "54,645" starts at index 20.
    Place(line + 26 - std::min<std::size_t>(size.size(), 14), size, 14);
  }
  PlaceDateTime(line + (dos ? 27 : 28), line + 37, entry.time);
  // The long-name form keeps one more blank, which separates the time from the name.
  out.append(line, dos ? 43 : 44);
  if (!dos) out.append(entry.long_name);
  out.append("\r\n", 2);
}

void AppendHeader(std::string& out, char drive, std::uint32_t serial, std::string_view label) {
  out.append("\r\n Volume in drive ");
  out += drive;
  if (label.empty()) {
    out.append(" has no label");
  } else {
    out.append(" is ");
    out.append(label);
  }
  char line[64];
  const int length = std::snprintf(line, sizeof line, "\r\n Volume Serial Number is %04X-%04X\r\n",
                                   serial >> 16, serial & 0xFFFF);
  out.append(line, static_cast<std::size_t>(length));
}

void AppendDirectoryOf(std::string& out, std::string_view dos_path) {
  out.append(" Directory of ");
  out.append(dos_path);
  out.append("\r\n");
}

void AppendFileCount(std::string& out, Personality personality, std::uint64_t count,
                     std::uint64_t bytes) {
  const bool dos = personality == Personality::kMsDos622;
  std::array<char, 32> buffer;
  // The buffer is reused for the bytes below, so the count must be appended first.
  AppendRight(out, Grouped(count, buffer), dos ? 9 : 10);
  out.append(" file(s)");
  AppendRight(out, Grouped(bytes, buffer), 15, true);
  out.append(" bytes\r\n");
}

void AppendFree(std::string& out, Personality personality, std::uint64_t directories,
                std::uint64_t free_bytes) {
  std::array<char, 32> buffer;
  if (personality == Personality::kMsDos622) {
    AppendRight(out, Grouped(free_bytes, buffer), 32);
  } else {
    AppendRight(out, Grouped(directories, buffer), 10);
    out.append(" dir(s)");
    AppendRight(out, Grouped(free_bytes, buffer), 16, true);
  }
  out.append(" bytes free\r\n");
}

void AppendStyledEntry(std::string& out, const EntryStyle& style, const ShortName& short_name,
                       std::string_view long_name, std::string_view dos_path, bool directory,
                       std::uint64_t size, const ListingTime& time) {
  // Room for 8 characters, a dot and 3 more; the loop does not check, so the short name must not
  // be longer.
  std::array<char, 12> lower;
  std::string_view shown = short_name.view();
  if (style.lower_case) {
    for (std::size_t i = 0; i < shown.size(); ++i) lower[i] = LowerAscii(shown[i]);
    shown = std::string_view(lower.data(), shown.size());
  }
  if (style.bare) {
    if (style.with_folder) {
      out.append(dos_path);
      // A root such as "C:\" already ends in the separator. The path must not be empty here, since
      // its last character is read.
      if (dos_path.back() != '\\') out += '\\';
    }
    out.append(style.personality == Personality::kMsDos622 ? shown : long_name);
    out.append("\r\n");
    return;
  }
  EntryLine line;
  line.base = shown.substr(0, short_name.base_size);
  // Skips the dot after the base. Without an extension that start would lie past the end, where
  // substr throws, hence the size test.
  line.extension =
      short_name.size > short_name.base_size ? shown.substr(short_name.base_size + 1u) : "";
  line.directory = directory;
  line.size = size;
  line.time = time;
  line.long_name = long_name;
  AppendEntry(out, style.personality, line);
}

TargetSplit SplitTarget(std::string_view target) {
  TargetSplit split;
  split.after_drive = target.size() >= 2 && target[1] == ':' ? 2 : 0;
  const std::size_t separator = target.find_last_of("\\/");
  // "C:\DATA\*.*" is cut at 8, leaving "*.*"; "C:FILE" has no separator and is cut at 2. The last
  // part is a view, so the target's text must outlive the split.
  split.cut = separator == std::string_view::npos || separator < split.after_drive
                  ? split.after_drive
                  : separator + 1;
  split.last = target.substr(split.cut);
  return split;
}

void HandOn(std::string& text, CommandOutput& output) {
  if (text.empty()) return;
  output.Out(text);
  text.clear();
}

void HandOnThenSay(std::string& text, CommandOutput& output, std::string_view message) {
  // The held text goes out first, so the message follows the lines that came before it.
  HandOn(text, output);
  output.Message(message);
}

std::optional<DirSelect> SelectFor(const TargetSplit& split, bool found, bool folder,
                                   bool subdirectories) {
  // Tested first, so a folder is listed whole with or without a trailing separator, and the checks
  // below see only files and missing names.
  if (folder) return DirSelect::kAll;
  // "C:\DATA\" names a folder, like "C:\DATA\*.*": a file or a missing name there is a path
  // that is not found.
  if (split.last.empty() && split.cut > split.after_drive) return std::nullopt;
  if (found && !subdirectories) return DirSelect::kOneName;
  // With /S a name is searched for in every folder of the tree, as DOS does.
  return DirSelect::kPattern;
}

void EndListing(std::string& out, CommandOutput& output, Personality personality,
                bool subdirectories, bool bare, const DirCounts& totals, std::uint64_t free_bytes) {
  if (subdirectories && totals.blocks > 0 && !bare) {
    out.append("\r\nTotal files listed:\r\n");
    // The 6.22 form counts directories among the files, as its free-space line has no place for
    // them.
    AppendFileCount(
        out, personality,
        personality == Personality::kMsDos622 ? totals.files + totals.directories : totals.files,
        totals.bytes);
    AppendFree(out, personality, totals.directories, free_bytes);
  }
  // Tests the entries listed, not the blocks, so the message can follow totals that were just
  // written.
  if (totals.listed == 0) return HandOnThenSay(out, output, "File not found");
  HandOn(out, output);
}

}  // namespace host
