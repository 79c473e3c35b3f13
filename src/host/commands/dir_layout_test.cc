// DIR's lines against the genuine listings of MS-DOS 6.22 and Windows 95, column for column.
#include "host/commands/dir_layout.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/samples.h"

namespace host {
namespace {

// Checks the layout functions by building lines and comparing them with sample listings or literal
// text, for both personalities. Tables drive most tests, and a trace names the failing row. Line
// strips the checked CR LF before a comparison with SampleLine, and At shortens the writing of
// times. The clock test depends on the process-wide TZ variable, so it runs in a fixture that
// restores the variable afterwards.
constexpr Personality k622 = Personality::kMsDos622;
constexpr Personality k95 = Personality::kWindows95;

using test_support::SampleLine;

// Checks the line ending here because the text it is compared with carries none.
std::string Line(const std::string& text) {
  EXPECT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  return text.substr(0, text.size() - 2);
}

ListingTime At(int year, int month, int day, int hour, int minute) {
  // Filled by position, so the order must stay that of ListingTime's members.
  return {year, month, day, hour, minute};
}

// The rows cover files and directories, empty extensions, a size of 0 and the "." and ".."
// entries. Rows for 6.22 leave the long name empty because that form does not print it.
TEST(DirLayout, EntryLinesMatchTheTrustedSamples) {
  static const struct {
    Personality personality;
    const char* sample;
    const char* prefix;
    const char* base;
    const char* extension;
    bool directory;
    std::uint64_t size;
    ListingTime time;
    const char* long_name;
  } kCases[] = {
      {k622, "dir-msdos622-1.txt", "COMMAND  COM", "COMMAND", "COM", false, 54645,
       At(1994, 5, 31, 6, 22), ""},
      {k622, "dir-msdos622-1.txt", "DOS ", "DOS", "", true, 0, At(2025, 12, 15, 17, 7), ""},
      {k622, "dir-msdos622-1.txt", "CONFIG   SYS", "CONFIG", "SYS", false, 71,
       At(2025, 12, 15, 17, 7), ""},
      {k622, "dir-msdos621-1.txt", "QBASIC   EXE", "QBASIC", "EXE", false, 194309,
       At(1994, 3, 10, 6, 21), ""},
      {k622, "dir-msdos62x-s-1.txt", "..  ", "..", "", true, 0, At(1993, 12, 21, 14, 33), ""},
      {k95, "dir-win95-lfn-1.txt", "README   TXT", "README", "TXT", false, 7700,
       At(1993, 3, 19, 0, 0), "README.TXT"},
      {k95, "dir-win95-lfn-1.txt", "MAPI     VB", "MAPI", "VB", true, 0, At(1993, 3, 19, 17, 46),
       "MAPI.VB"},
      {k95, "dir-win95-lfn-1.txt", ".  ", ".", "", true, 0, At(1993, 3, 19, 17, 46), "."},
      {k95, "dir-win95-lfn-1.txt", "APPEXEC         ", "APPEXEC", "", false, 749,
       At(1993, 3, 19, 0, 0), "APPEXEC"},
      {k95, "dir-win95-lfn-3.txt", "SCENESDI SK_", "SCENESDI", "SK_", false, 0,
       At(1993, 11, 10, 8, 0), "SCENESDI.SK_"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.sample) + ": " + c.prefix);
    std::string out;
    AppendEntry(out, c.personality,
                {c.base, c.extension, c.directory, c.size, c.time, c.long_name});
    const std::string line = Line(out);
    EXPECT_EQ(line, SampleLine(c.sample, c.prefix));
    // The first dash is the one after the month, as long as no name in the table holds a dash. One
    // is added because columns count from 1.
    EXPECT_EQ(line.find('-') + 1, c.personality == k622 ? 30u : 31u);
  }
}

TEST(DirLayout, SummaryLinesMatchTheTrustedSamples) {
  static const struct {
    Personality personality;
    const char* sample;
    const char* prefix;
    bool free_line;
    // Holds files for a file-count row and directories for a free-space row. The 6.22 free-space
    // rows pass 0, since AppendFree ignores the count there.
    std::uint64_t count;
    // Likewise the size of the files or the free space, depending on free_line.
    std::uint64_t bytes;
  } kCases[] = {
      {k622, "dir-msdos622-1.txt", "        5 file(s)", false, 5, 64087},
      {k622, "dir-msdos622-1.txt", "                      10,432,512", true, 0, 10432512},
      {k622, "dir-msdos622-2.txt", "                   2,133,688,320", true, 0, 2133688320},
      {k622, "dir-msdos621-1.txt", "       33 file(s)", false, 33, 1194102},
      {k622, "dir-msdos62x-s-1.txt", "       78 file(s)", false, 78, 603775},
      {k95, "dir-win95-lfn-1.txt", "         1 file(s)", false, 1, 7700},
      {k95, "dir-win95-lfn-1.txt", "         3 dir(s)", true, 3, 1008640},
      {k95, "dir-win95-s-1.txt", "         0 file(s)", false, 0, 0},
      {k95, "dir-win95-s-1.txt", "        13 file(s)", false, 13, 5554192},
      {k95, "dir-win95-s-1.txt", "        20 dir(s)", true, 20, 70975488},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.sample) + ": " + c.prefix);
    std::string out;
    if (c.free_line)
      AppendFree(out, c.personality, c.count, c.bytes);
    else
      AppendFileCount(out, c.personality, c.count, c.bytes);
    EXPECT_EQ(Line(out), SampleLine(c.sample, c.prefix));
  }
}

TEST(DirLayout, HeaderAndDirectoryLines) {
  std::string out;
  // With no label argument the default empty one is used, which selects the "has no label"
  // wording.
  AppendHeader(out, 'C', 0x5B8F88E6);
  AppendDirectoryOf(out, "C:\\DATA\\LONGDI~1");
  EXPECT_EQ(out,
            "\r\n Volume in drive C has no label\r\n Volume Serial Number is 5B8F-88E6\r\n"
            " Directory of C:\\DATA\\LONGDI~1\r\n");
  // Ties the serial line written out above to the sample, so the literal cannot drift from it.
  EXPECT_EQ(SampleLine("dir-msdos622-1.txt", " Volume Serial"),
            " Volume Serial Number is 5B8F-88E6");
}

// The sizes sit at the switches between forms: 4294967295 fills 13 characters with its commas,
// 99999999999999 is the longest written as bare digits, and one more turns to the exponent form.
// The last row is the largest 64-bit value.
TEST(DirLayout, EverySizeKeepsTheDateColumn) {
  static const struct {
    std::uint64_t size;
    const char* text;
  } kCases[] = {
      {0, "0"},
      {999, "999"},
      {4294967295, "4,294,967,295"},
      {9999999999999, "9999999999999"},
      {5497558138880, "5497558138880"},  // 5 TiB
      {99999999999999, "99999999999999"},
      {100000000000000, "1.00000000E+14"},
      {18446744073709551615u, "1.84467441E+19"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    std::array<char, 32> buffer;
    EXPECT_EQ(SizeText(c.size, buffer), c.text);
    for (Personality personality : {k622, k95}) {
      std::string out;
      AppendEntry(out, personality,
                  {"HUGE", "DAT", false, c.size, At(2024, 1, 2, 3, 4), "huge.dat"});
      // An exponent here carries "+", not "-", so the first dash found still belongs to the date
      // even for the largest sizes.
      EXPECT_EQ(out.find('-') + 1, personality == k622 ? 30u : 31u) << out;
    }
  }
}

// Midnight and noon both show 12 and differ only in the letter, while 9:59 and 13:30 need a blank
// in place of the tens digit.
TEST(DirLayout, TimesAreTwelveHourWithTheHourUnpadded) {
  static const struct {
    int hour;
    int minute;
    const char* shown;
  } kCases[] = {{0, 0, "12:00a"},  {0, 5, "12:05a"},   {9, 59, " 9:59a"}, {11, 1, "11:01a"},
                {12, 0, "12:00p"}, {13, 30, " 1:30p"}, {23, 59, "11:59p"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.shown);
    for (Personality personality : {k622, k95}) {
      std::string out;
      AppendEntry(out, personality, {"A", "", false, 1, At(2001, 2, 3, c.hour, c.minute), "a"});
      // The time starts at index 37 for both personalities; only the date before it moves by one
      // column.
      EXPECT_EQ(out.substr(37, 6), c.shown);
      // The year 2001 must come out as "01", with its zero kept.
      EXPECT_EQ(out.substr(personality == k622 ? 27 : 28, 8), "02-03-01");
    }
  }
}

// Sets TZ for one test and puts the old value back.
class ZoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copies the text, because a later setenv may invalidate the pointer from getenv.
    if (const char* old = getenv("TZ")) saved_ = old;
  }
  void TearDown() override {
    // An unset TZ differs from an empty one, so a variable that was missing is removed again.
    if (saved_)
      setenv("TZ", saved_->c_str(), 1);
    else
      unsetenv("TZ");
    // Makes the C library take up the restored zone, so later tests do not run in this one's.
    tzset();
  }
  std::optional<std::string> saved_;
};

TEST_F(ZoneTest, LocalClockFollowsTheZoneAcrossItsChanges) {
  // Must come before the clock is built, as its constructor is what loads the zone.
  setenv("TZ", "UTC", 1);
  {
    LocalClock clock;
    const ListingTime t = clock.Convert(770365320);  // 1994-05-31 06:22 UTC
    EXPECT_EQ(t.year, 1994);
    EXPECT_EQ(t.month, 5);
    EXPECT_EQ(t.day, 31);
    EXPECT_EQ(t.hour, 6);
    EXPECT_EQ(t.minute, 22);
    // One second before 1970 checks rounding down: plain division would put it in day 0 with a
    // negative time of day.
    const ListingTime before = clock.Convert(-1);
    EXPECT_EQ(before.year, 1969);
    EXPECT_EQ(before.hour, 23);
  }
  // Central European time: summer time begins 2024-03-31 01:00 UTC.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  // A new clock is needed after the change of TZ: it loads the new zone and starts with no days
  // kept from UTC.
  LocalClock clock;
  const std::int64_t change = 1711846800;
  for (int round = 0; round < 2; ++round) {  // the second round reads the cache
    // Both moments lie in one UTC day whose offset goes from 3600 to 7200 seconds, so they share a
    // slot and must still be looked up singly. 00:59 UTC shows as 1:59 and 01:00 UTC as 3:00.
    const ListingTime winter = clock.Convert(change - 60);
    const ListingTime summer = clock.Convert(change);
    EXPECT_EQ(winter.hour, 1);
    EXPECT_EQ(winter.minute, 59);
    EXPECT_EQ(summer.hour, 3);
    EXPECT_EQ(summer.minute, 0);
    EXPECT_EQ(clock.Convert(1705320000).hour, 13);  // 2024-01-15 12:00 UTC, one offset all day
    EXPECT_EQ(clock.Convert(1719835200).hour, 14);  // 2024-07-01 12:00 UTC
    // The cache goes by the UTC day but the date by the local one: two hours on from 23:30 is 1:30
    // on July 1.
    const ListingTime midnight = clock.Convert(1719790200);  // 2024-06-30 23:30 UTC
    EXPECT_EQ(midnight.day, 1);
    EXPECT_EQ(midnight.hour, 1);
  }
}

}  // namespace
}  // namespace host
