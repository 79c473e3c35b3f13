// The listing check and the line parse, on genuine listings and on lines made to test a rule.
#include "analysis/listing_parser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "analysis/number_reading.h"
#include "host/commands/dir_layout.h"
#include "host/dos_error.h"
#include "host/hosts/memory_host.h"
#include "host/text_line_reader.h"
#include "support/samples.h"

namespace analysis {
namespace {

using test_support::Sample;

ListingCheck Check(std::string_view text) {
  host::TextLineReader lines(text);
  return CheckLines(lines);
}

TEST(CheckLines, GenuineListings) {
  static const struct {
    const char* file;
    float datecolumn, entrycount, sizedcount;
  } kCases[] = {
      {"dir-msdos622-1.txt", 30, 5, 4},        // one <DIR>, four files
      {"dir-msdos62x-s-1.txt", 30, 108, 105},  // two disks, /S: ICONS, "." and ".."
      {"dir-win95-lfn-1.txt", 31, 78, 57},     // 21 directory lines; the KB's "----" rules skipped
      {"dir-win95-s-1.txt", 31, 27, 11},       // the empty CREATIVE.TXT counts as sized
      {"dir-msdos5-a-1.txt", 0, 0, 0},         // dates at column 24: no entry line
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    const ListingCheck found = Check(Sample(c.file));
    EXPECT_EQ(found.datecolumn, c.datecolumn);
    EXPECT_EQ(found.entrycount, c.entrycount);
    EXPECT_EQ(found.sizedcount, c.sizedcount);
  }
}

TEST(CheckLines, RulesOfTheEntryLine) {
  const std::string listing =
      "SKIPPED  TXT            10 05-31-94   6:22a\r\n"  // the first three lines never count
      "SKIPPED  TXT            10 05-31-94   6:22a\r\n"
      "SKIPPED  TXT            10 05-31-94   6:22a\r\n"
      " Volume Serial Number is 5B8F-88E6\r\n"              // "-" at 29
      "MY-FILE  TXT         1,234 05-31-94   6:22a\r\n"     // a "-" in the name field
      "   EMPTY    TXT             0 05-31-94   6:22a\r\n"  // blanks removed; reads "005"
      "DOS          <DIR>         12-15-25   5:07p\r\n"
      "NEGATIVE TXT            -5 05-31-94   6:22a\r\n"     // the first "-" after the name: 25
      " Directory of E:\\AAAAAAAA\\BBBBBBBB\\CC-D\r\n"      // "-" at 37, a folder's line
      " Directory of E:\\AAAAAAAA\\BBBBBBBB\\12-31-99\r\n"  // even with a date in the path
      " Directory of 1234567890123456-12-99\r\n"            // or a path of digits alone
      "----------------------------------------\r\n"        // a rule: "-" at 13
      "A SENTENCE WITH A DASH FURTHER ON - NOT A DATE\r\n"
      "CUT      TXT            10 05-31\r\n"              // no year after the day
      "README   TXT         7,700  03-19-93 12:00a\r\n";  // the last entry sets the column
  const ListingCheck found = Check(listing);
  EXPECT_EQ(found.datecolumn, 31);
  EXPECT_EQ(found.entrycount, 4);
  EXPECT_EQ(found.sizedcount, 3);
}

// Every entry line DIR writes counts, whatever its names hold and however wide its size, in
// both layouts; no line naming a folder counts, wherever its path puts a "-".
TEST(CheckLines, EveryEntryLineOfDirWhateverItsNames) {
  static const struct {
    const char* base;
    const char* extension;
    const char* long_name;
    bool directory;
    std::uint64_t size;
  } kEntries[] = {
      {"A-B-C-D", "-", "a-b-c-d.-", true, 0},
      {"--------", "---", "--------.---", false, 100},
      {"-", "T-T", "-.t-t", false, 1234},
      {"MY-FILE", "TXT", "My-File.txt", false, 0},
      {"12-31-99", "TXT", "12-31-99.txt", false, 99999999999ull},
      {"BIG-----", "DAT", "big-----.dat", false, 123456789012345ull},  // exponent form
  };
  for (const auto personality : {host::Personality::kMsDos622, host::Personality::kWindows95}) {
    const bool msdos = personality == host::Personality::kMsDos622;
    SCOPED_TRACE(msdos ? "6.22" : "95");
    std::string listing;
    host::AppendHeader(listing, 'E', 0x12345678);
    for (std::size_t shift = 0; shift < 8; ++shift) {
      // The path's "-" (of a date, even) at column 30 and on.
      const std::string folder = "E:\\" + std::string(10 + shift, 'B') + "\\12-31-99";
      host::AppendDirectoryOf(listing, folder);
      listing += "\r\n";
      for (const auto& e : kEntries) {
        host::AppendEntry(
            listing, personality,
            {e.base, e.extension, e.directory, e.size, {1999, 12, 31, 23, 59}, e.long_name});
      }
      host::AppendFileCount(listing, personality, 5, 1);
    }
    const ListingCheck found = Check(listing);
    EXPECT_EQ(found.datecolumn, msdos ? 30 : 31);
    EXPECT_EQ(found.entrycount, 8 * 6);
    EXPECT_EQ(found.sizedcount, 8 * 5);  // not the folder; the empty file reads its day
  }
}

TEST(CheckLines, FewerThanThreeLinesRaiseInputPastEnd) {
  for (const char* text : {"", "one\r\n", "one\r\ntwo\r\n"}) {
    SCOPED_TRACE(text);
    try {
      Check(text);
      FAIL() << "no error";
    } catch (const host::DosError& e) {
      EXPECT_EQ(e.number, host::kInputPastEnd);
    }
  }
  EXPECT_EQ(Check("1\r\n2\r\n3\r\n").entrycount, 0);
}

TEST(CheckListing, StoresItsResultsInTheSettings) {
  host::MemoryHost host;
  run::RunSettings settings;
  host.PutFile("c:\\tempdir.tm~", Sample("dir-win95-s-1.txt"));
  CheckListing(host, settings);
  EXPECT_EQ(settings.datecolumn, 31);
  EXPECT_EQ(settings.entrycount, 27);
  EXPECT_EQ(settings.sizedcount, 11);
}

TEST(CheckListing, ErrorsOfTheListingFile) {
  host::MemoryHost host;
  run::RunSettings settings;
  settings.datecolumn = 30;
  try {
    CheckListing(host, settings);
    FAIL() << "no error";
  } catch (const host::DosError& e) {
    EXPECT_EQ(e.number, host::kFileNotFound);
    EXPECT_EQ(settings.datecolumn, 30);  // nothing was read
  }
  host.PutFile("c:\\tempdir.tm~", "\r\n\r\n");
  try {
    CheckListing(host, settings);
    FAIL() << "no error";
  } catch (const host::DosError& e) {
    EXPECT_EQ(e.number, host::kInputPastEnd);
    EXPECT_EQ(settings.datecolumn, 0);
  }
}

struct ParseCase {
  const char* line;
  int datecolumn;
  std::optional<float> size;
};

TEST(ParseEntrySize, LinesOfAListing) {
  static const ParseCase kCases[] = {
      {"COMMAND  COM        54,645 05-31-94   6:22a", 30, 54645},
      {"FLAG     TXT            22 12-16-25   6:11a", 30, 22},
      {"DOS          <DIR>         12-15-25   5:07p", 30, 0},
      {"WRITER   EXE     1,070,208  08-01-94 12:00a", 31, 1070208},
      {"CREATIVE TXT             0  06-29-96  8:43p", 31, 0},
      {"README   TXT         7,700  03-19-93 12:00a README.TXT", 31, 7700},
      {"APPEXEC                749  03-19-93 12:00a APPEXEC", 31, 749},
      {"..             <DIR>        03-19-93  5:46p ..", 31, 0},
      {"    IO       SYS     40470 03-10-93   6:00a", 26, 40470},
      {"MY-FILE  TXT         1,234 05-31-94   6:22a", 30, 1234},
      {"LONG     TXT         1,234 05-31-94   6:22a A - name, 1,2-3", 30, 1234},
      {"BIG      DAT    16,777,217 05-31-94   6:22a", 30, 16777216.0f},  // nearest float
      {"HUGE     DAT 4,294,967,295 05-31-94   6:22a", 30, 4294967296.0f},
      {"TERA     DAT12345678901234 05-31-94   6:22a", 30, 12345678901234.0f},
      {"LEFT     TXT 1,234         05-31-94   6:22a", 30, 1234},  // short of the field's end
      {"DOTTED   TXT         2.048 05-31-94   6:22a", 30, 2.048f},
      {"GAPPED   TXT         1 234 05-31-94   6:22a", 30, 1234},
      {"ZERO     TXT         0,123 05-31-94   6:22a", 30, 0},
      {"NEGATIVE TXT            -5 05-31-94   6:22a", 30, -5},
      {"DAY31    TXT            10 31-12-94   6:22a", 30, 10},
      {" BLANKED  TXT            10 05-31-94   6:22a", 30, 10},
      {"\tTABBED   TXT            10 05-31-94   6:22a", 30, std::nullopt},  // a tab stays
      {"DAY0     TXT            10 00-12-94   6:22a", 30, 10},
      {"PASSWD               1,221 00-00-80  12:00a", 30, 1221},  // a date word of 0
      {"PASSWD               1,221  00-00-80 12:00a passwd", 31, 1221},
      {"UNDATED  TXT            10  00-15-80 12:00a", 31, 10},  // a month of 0
      {"ONEZERO  TXT            10  0-15-80 12:00a", 30, 10},
      {"NODAY    TXT            10   -15-80 12:00a", 30, std::nullopt},  // blanks are no day
      {"DAY32    TXT            10 32-12-94   6:22a", 30, std::nullopt},
      {"YEAR     TXT            10 1994-05-31 6:22a", 30, std::nullopt},
      {"COMMAND  COM        54,645 05-31-94   6:22a", 31, std::nullopt},
      {" Volume Serial Number is 5B8F-88E6", 30, std::nullopt},
      {"        5 file(s)         64,087 bytes", 30, std::nullopt},
      {"", 30, std::nullopt},
      {"COMMAND  COM        54,645 05-31-94   6:22a", 0, std::nullopt},
      {"1-", 30, std::nullopt},         // the whole line is the field
      {"SHORT  5-", 30, std::nullopt},  // passes the day test, too short for the cuts
      {"NAME        05-", 30, 0},       // exactly long enough: an empty size text
  };
  for (const ParseCase& c : kCases) {
    SCOPED_TRACE(std::string(c.line) + " at " + std::to_string(c.datecolumn));
    EXPECT_EQ(ParseEntrySize(c.line, c.datecolumn), c.size);
  }
}

// A size that single precision cannot hold raises the overflow error, never infinity.
TEST(ParseEntrySize, SizeBeyondSinglePrecisionRaisesOverflow) {
  for (const std::string size : {"1E300", "9999999999999999999999999999999999999999", "1E39"}) {
    SCOPED_TRACE(size);
    const std::string line = "HUGE     DAT " + size + " 05-31-94   6:22a";
    const int datecolumn = static_cast<int>(line.find(" 05-") + 4);
    try {
      ParseEntrySize(line, datecolumn);
      FAIL() << "no error";
    } catch (const host::DosError& e) {
      EXPECT_EQ(e.number, host::kOverflow);
    }
  }
  EXPECT_EQ(ParseEntrySize("HUGE     DAT        3.4E38 05-31-94   6:22a", 30), 3.4e38f);
}

// A foreign listing whose size field is a run of separators: the check and the parse read it
// in time linear in its length, with the values of the rules.
TEST(ParseEntrySize, SizeFieldOfManySeparators) {
  const std::string commas(300000, ',');
  static const struct {
    const char* head;
    const char* tail;
    float size;
  } kCases[] = {
      {"BIG      TXT  1", "x", 1},   // the first group is the size; "x" ends the reading
      {"BIG      TXT  1", "2", 12},  // every "," removed
      {"BIG      TXT  0", "7x", 0},  // a first group of 0 is the size
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.head) + "..." + c.tail);
    const std::string line = c.head + commas + c.tail + " 12-31-99  1:00p";
    const ListingCheck found = Check("\r\n\r\n\r\n" + line);
    ASSERT_EQ(found.entrycount, 1);
    EXPECT_EQ(ParseEntrySize(line, static_cast<int>(found.datecolumn)), c.size);
  }
}

// Every genuine listing parses as it always has: the entries found and the sizes they hold.
TEST(ParseEntrySize, GenuineListingsReadAsBefore) {
  static const struct {
    const char* file;
    int entries, sized;
    double bytes;
  } kCases[] = {
      {"dir-msdos5-a-1.txt", 0, 0, 0},
      {"dir-msdos50-1.txt", 0, 0, 0},
      {"dir-msdos5x-s-damaged-1.txt", 0, 0, 0},
      {"dir-msdos600-c-1.txt", 0, 0, 0},
      {"dir-msdos621-1.txt", 33, 33, 1194102},
      {"dir-msdos622-1.txt", 5, 4, 64087},
      {"dir-msdos622-2.txt", 7, 5, 65215},
      {"dir-msdos622-4.txt", 5, 5, 814496},
      {"dir-msdos62x-s-1.txt", 108, 105, 1277124},
      {"dir-win95-lfn-1.txt", 78, 57, 429417},
      {"dir-win95-lfn-3.txt", 59, 58, 1194047},
      {"dir-win95-s-1.txt", 28, 10, 5552144},
      {"dir-win98-lfn-damaged-1.txt", 0, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    const std::string listing = Sample(c.file);
    const int datecolumn = static_cast<int>(Check(listing).datecolumn);
    int entries = 0;
    int sized = 0;
    double bytes = 0;
    for (host::TextLineReader lines(listing); !lines.AtEnd();) {
      const std::optional<float> size = ParseEntrySize(lines.ReadLine(), datecolumn);
      if (!size) continue;
      ++entries;
      if (*size > 0) ++sized, bytes += static_cast<double>(*size);
    }
    EXPECT_EQ(entries, c.entries);
    EXPECT_EQ(sized, c.sized);
    EXPECT_EQ(bytes, c.bytes);
  }
}

// The parse taken step by step with the general number reading, as the reference for the
// direct digit reading of the common shapes.
std::optional<float> ParseByTheRules(std::string_view line, int datecolumn) {
  line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
  const std::string_view field = line.substr(0, static_cast<std::size_t>(datecolumn));
  if (field.empty() || field.back() != '-') return std::nullopt;
  const std::string_view last3 = field.size() < 3 ? field : field.substr(field.size() - 3);
  const std::string_view two = last3.substr(0, 2);
  const double day = ReadNumber(two);
  const bool zero = day == 0 && two.find_first_not_of(' ') != std::string_view::npos &&
                    two.find_first_not_of("0 ") == std::string_view::npos;
  if (!(zero || (day >= 1 && day <= 31)) || field.size() < 15) return std::nullopt;
  std::string text(field.substr(12, field.size() - 15));
  const double first = ReadNumber(text);
  if (!(first > 0)) return StoreSingle(first);
  text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
  std::erase(text, ',');
  return StoreSingle(ReadNumber(text));
}

/// What a parse gives: no entry, a size, or the overflow error.
struct Parsed {
  std::optional<float> size;
  bool overflow = false;
  bool operator==(const Parsed&) const = default;
};

template <typename Parse>
Parsed Outcome(Parse parse) {
  try {
    return {parse(), false};
  } catch (const host::DosError& e) {
    EXPECT_EQ(e.number, host::kOverflow);
    return {std::nullopt, true};
  }
}

// Size fields of digits, "," and blanks mostly, now and then with characters that send the
// reading down its general path.
class AnySizeField : public ::testing::Test {
 protected:
  std::string Next(std::string_view day = "05") {
    static const std::string kAlphabet = "0123456789,,,     \t.E-+<>D&H";
    const std::size_t common = random_() % 3 == 0 ? kAlphabet.size() : 18;
    std::string size(15, ' ');
    for (char& c : size) c = kAlphabet[random_() % common];
    return "NAME     EXT" + size + std::string(day) + "-31-94   6:22a";
  }
  /// The first number of the date, in the shapes a listing or a damaged one may hold.
  std::string_view NextDay() {
    static constexpr std::string_view kDays[] = {"05", "00", " 0", "0 ", "  ", "31",
                                                 "32", "0.", "+0", "-1", "1E", "x0"};
    return kDays[random_() % std::size(kDays)];
  }
  std::mt19937 random_{20261222};
};

TEST_F(AnySizeField, ParseAgreesWithTheGeneralReading) {
  for (int i = 0; i < 20000; ++i) {
    const std::string line = Next(NextDay());
    SCOPED_TRACE("\"" + line + "\"");
    const Parsed expected = Outcome([&] { return ParseByTheRules(line, 30); });
    ASSERT_EQ(Outcome([&] { return ParseEntrySize(line, 30); }), expected);
  }
}

// Alone, and after an entry line whose date stands in the same column (the check's quick way
// for a field of blanks, digits and ",").
TEST_F(AnySizeField, CheckCountsWhatTheGeneralReadingFindsAboveZero) {
  for (const std::string before : {"", "FIRST    TXT            10 05-31-94   6:22a\r\n"}) {
    const int earlier = before.empty() ? 0 : 1;
    for (int i = 0; i < 20000; ++i) {
      const std::string line = Next();
      SCOPED_TRACE("\"" + before + line + "\"");
      const bool entry = line.find('-') + 1 >= 30;
      const ListingCheck found = Check("\r\n\r\n\r\n" + before + line);
      ASSERT_EQ(found.entrycount, earlier + (entry ? 1 : 0));
      ASSERT_EQ(found.sizedcount, earlier + (entry && ReadNumber(line.substr(12)) > 0 ? 1 : 0));
    }
  }
}

}  // namespace
}  // namespace analysis
