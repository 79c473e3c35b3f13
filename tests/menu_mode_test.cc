// Whole Menu Mode runs on the in-memory host: scripted DOS output, scripted keys, the screen
// read cell by cell at the moments that matter and the log file byte by byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "driver/program.h"
#include "host/hosts/memory_host.h"
#include "host/keys.h"
#include "support/run_texts.h"
#include "support/samples.h"

namespace menu {
namespace {

namespace keys = host::keys;

using test_support::kFlat;
using test_support::kTree;
// The banner the scripted VER prints, blank lines included. The middle line alone, without its
// line ends, is what AltTShowsTheTraceAndKeepsTheListing expects to read back on row 24, so a
// change here must be repeated there.
constexpr char kVer[] = "\r\nWindows 95. [Version 4.00.950]\r\n\r\n";
constexpr char kSet[] =
    "COMSPEC=C:\\COMMAND.COM\r\nPROMPT=$p$g\r\nPATH=C:\\WINDOWS;C:\\WINDOWS\\COMMAND\r\n";

// Pads on the left only; a text already as wide as the field comes back whole, so an overlong
// figure would push the rest of its line to the right instead of being cut.
std::string RightAligned(std::string text, std::size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

/// An entry line of the Windows 95 listing: size ending at column 26, date from column 29.
std::string File(std::string name, std::string ext, std::string size, std::string long_name) {
  // The two resizes fix the columns: 8 for the name, a space and 3 for the extension make 12, and
  // the size right-aligned in 14 more ends at column 26. A short name longer than 8 characters
  // would be cut silently; only long_name is printed as given.
  name.resize(8, ' ');
  ext.resize(3, ' ');
  return name + " " + ext + RightAligned(size, 14) + "  03-19-93 12:00a " + long_name + "\r\n";
}

// The name is padded to 12 first, so <DIR> starts at column 16 for every directory. The closing
// long name is cut back out of the padded text up to its first space; a name that fills all 12 has
// no space, and substr then returns it whole.
std::string Dir(std::string name) {
  name.resize(12, ' ');
  return name + "   <DIR>        03-19-93  5:46p " + name.substr(0, name.find(' ')) + "\r\n";
}

// An empty directory yields the root form, such as "C:\", because the backslash is added here and
// not by the caller.
std::string Header(const std::string& drive, const std::string& directory) {
  return " Volume in drive " + drive +
         " is TALLYGAP\r\n Volume Serial Number is 1A2B-3C4D\r\n"
         " Directory of " +
         drive + ":\\" + directory + "\r\n\r\n";
}

// The contents of DATA, used both inside the listing of C: and as a listing of its own. It holds
// one file that counts, BIG.DAT, and one of 0 bytes, which the expected tables leave out of their
// number of files.
const std::string kDataBlock = Dir(".") + Dir("..") + File("BIG", "DAT", "5,000,000", "BIG.DAT") +
                               File("EMPTY", "TXT", "0", "EMPTY.TXT") +
                               "         2 file(s)      5,000,000 bytes\r\n";

// The totals follow from the entries: 93,880 + 1,000 + 5,000,000 + 0 = 5,094,880 bytes in 4 files.
// The table figures below are worked out from these same sizes, so changing an entry means
// recomputing them for both cluster sizes.
const std::string kDriveC =
    Header("C", "") + File("COMMAND", "COM", "93,880", "COMMAND.COM") +
    File("README", "TXT", "1,000", "README.TXT") + Dir("DATA") +
    "         2 file(s)         94,880 bytes\r\n\r\n Directory of C:\\DATA\r\n\r\n" + kDataBlock +
    "\r\n     Total files listed:\r\n         4 file(s)      5,094,880 bytes\r\n"
    "         3 dir(s)     100,000,000 bytes free\r\n";

// Only the allocation unit line varies with the argument. The disk size and the two unit counts
// are fixed text that fits 4,096 bytes: 25,600 x 4,096 = 104,857,600.
std::string Chkdsk(const std::string& unit) {
  return "\r\nVolume Serial Number is 1A2B-3C4D\r\n\r\n  104,857,600 bytes total disk space\r\n"
         "  100,000,000 bytes available on disk\r\n\r\n" +
         RightAligned(unit, 13) +
         " bytes in each allocation unit\r\n       25,600 total allocation units on disk\r\n"
         "       24,414 available allocation units on disk\r\n";
}

/// One row of the table, as the screen and the log both lay it out.
std::string TableRow(std::string label, const char* allocated, const char* wasted,
                     const char* percent, const char* count) {
  // With a one-digit count the row is 68 characters long: 13 + 5 + 13 + 4 + 13 + 5 + 5 + 7 + 3.
  // Tests that compare a single row read exactly 68 columns for that reason. The spaces after the
  // count are part of the row.
  label.resize(13, ' ');
  return label + "     " + RightAligned(allocated, 13) + "    " + RightAligned(wasted, 13) +
         "     " + RightAligned(percent, 5) + "       " + " " + count + " ";
}

constexpr char kTableHeader[] =
    " File Type      Bytes Allocated     Bytes Wasted   % Wasted     No. Files";

// The columns of the table as printed text. In each array index 0 is the short files, 1 the long
// files and 2 all files, the order TableLines walks.
struct Figures {
  const char* allocated[3];
  const char* wasted[3];
  const char* percent[3];
  const char* count[3];
};

// Drive C: at 4096 and at 8192 bytes a cluster.
const Figures kC4096{{"4,096", "5,095,424", "5,099,520"},
                     {"3,096", "1,544", "4,640"},
                     {"75.6", "0.0", "0.1"},
                     {"1", "2", "3"}};
const Figures kC8192{{"8,192", "5,103,616", "5,111,808"},
                     {"7,192", "9,736", "16,928"},
                     {"87.8", "0.2", "0.3"},
                     {"1", "2", "3"}};

// Builds six lines: heading, rule, short files, long files, rule, all files. The rule character is
// a parameter because the log draws its rules with '-' and the screen with the line character
// 0xC4.
std::vector<std::string> TableLines(const Figures& f, char rule) {
  static const char* kLabels[] = {" Short files", " Long files", " All files"};
  std::vector<std::string> lines{kTableHeader, std::string(77, rule)};
  for (int i = 0; i < 3; ++i) {
    if (i == 2) lines.push_back(std::string(77, rule));
    lines.push_back(TableRow(kLabels[i], f.allocated[i], f.wasted[i], f.percent[i], f.count[i]));
  }
  return lines;
}

// Builds the text appended to the log for one evaluation. size_line may itself contain CR LF when
// a further line belongs under the cluster size; the blank line before the table and the one
// closing the entry are added here, so entries can simply be concatenated after kLogHeader.
std::string LogEntry(const std::string& target, const std::string& size_line,
                     const Figures& figures) {
  std::string entry = "Drive:\\path\\directory ... " + target + "\r\n" + size_line + "\r\n\r\n";
  for (const std::string& line : TableLines(figures, '-')) entry += line + "\r\n";
  return entry + "\r\n";
}

// The date and time are those Reset puts in the host's clock, so the two must change together. The
// header is in the log before any evaluation: a run left at the first list has this text and
// nothing more.
constexpr char kLogHeader[] =
    "                  TALLYGAP 2.2 ---- Log of Results\r\n"
    "Date: 12-22-2026\r\n"
    "Time: 14:30:05\r\n"
    "\r\n";

// Exactly 80 characters with its outer spaces, so it is compared with the whole of row 24.
constexpr char kNote[] =
    " NOTE: Results saved to file 'tallygap.log' in root directory of current drive. ";
// 79 characters, leaving column 80 of row 25 blank. The last nine, columns 71 to 79, name what F2
// does and change to "view Log " when a viewer is set.
constexpr char kCommandLine[] =
    " <C> - change cluster    <D> - change drive    <Esc> - exit    <F2> - DOS Shell";
constexpr char kKeyHelp[] =
    "    <arrow keys> - select      <Ent> - accept selection      <Esc> - exit   ";
// 73 characters, shown from column 4 of row 18. With three spaces before it, it covers the same 76
// columns as kKeyHelp, so whichever of the two is written last leaves nothing of the other.
constexpr char kHint[] =
    "Up or Left arrow - Define Directory     Dn or Right arrow - more drives  ";

struct Colors {
  int foreground, background;
};
constexpr Colors kText11{11, 1};  // scheme 11, the scheme of a plain start
constexpr Colors kHilite11{14, 1};

// Each test scripts command answers and keys on host_, runs the program to its end or to the point
// where the keys give out, then inspects the host, which outlives the run and keeps the screen,
// files, commands and beeps. One host serves one run; a test with several runs calls Reset between
// them.
class MenuModeTest : public ::testing::Test {
 protected:
  MenuModeTest() { Reset(); }

  /// A fresh host: a Windows 95 system whose drive C: has 4096-byte clusters.
  void Reset() {
    // Replacing the host drops everything a test has set on it: keys, command answers, command
    // tail, files and counters. A test that changed any of these must set them again after calling
    // Reset. Answers given later for the same command take the place of those scripted here, which
    // is how a test alters one part of the system.
    host_ = std::make_unique<host::MemoryHost>();
    host_->now = {2026, 12, 22, 14, 30, 5};
    host_->OnCommand("ver > c:\\~tmp.tmp", {kVer, "", {}});
    host_->OnCommand("set > c:\\tmp.tm~", {kSet, "", {}});
    host_->OnCommand("chkdsk C: > c:\\tempchk.tm~", {Chkdsk("4,096"), "", {}});
    Listing("C:\\", kDriveC);
  }

  // Scripts the same text for both forms of DIR, since an ordinary evaluation runs the flat
  // listing as a probe and then the tree listing. The target needs its trailing backslash for a
  // root, "C:\", but none for a directory such as "C:\DATA".
  void Listing(const std::string& target, const std::string& text) {
    host_->OnCommand("dir " + target + kFlat, {text, "", {}});
    host_->OnCommand("dir " + target + kTree, {text, "", {}});
  }

  /// The whole run with these keys.
  int Run(std::initializer_list<std::string> keys) {
    host_->Keys(keys);
    return driver::RunProgram(*host_);
  }
  /// The run up to the point where it waits for a key after these: the screen as it is then.
  void RunUntilWaiting(std::initializer_list<std::string> keys) {
    // The host throws KeysExhausted when the program asks for a key and none is left, which
    // freezes the run at that prompt. A program that ended by itself would throw nothing and fail
    // the expectation, so this also proves that the run was still waiting.
    host_->Keys(keys);
    EXPECT_THROW(driver::RunProgram(*host_), host::KeysExhausted);
  }

  std::string Text(int row, int column, int n) const {
    return host_->screen().Text(row, column, n);
  }
  // Drops trailing spaces. On a blank row find_last_not_of returns npos, and adding 1 wraps it to
  // 0, so the result is the empty string the tests compare with.
  std::string Row(int row) const {
    std::string text = host_->screen().Text(row);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  /// Every cell of the span has these colours.
  ::testing::AssertionResult HasColors(int row, int column, int n, Colors colors) const {
    for (int c = column; c < column + n; ++c) {
      const host::Cell& cell = host_->screen().at(row, c);
      if (cell.foreground != colors.foreground || cell.background != colors.background) {
        return ::testing::AssertionFailure()
               << "row " << row << " column " << c << " has " << int(cell.foreground) << " on "
               << int(cell.background);
      }
    }
    return ::testing::AssertionSuccess();
  }
  std::string Log() const { return host_->File("c:\\tallygap.log").value_or("<no log>"); }
  bool ListingExists() const { return host_->File("c:\\tempdir.tm~").has_value(); }
  // The six lines must stand on rows 18 to 23. Trailing spaces are trimmed on both sides because
  // Row drops them and TableRow ends with one.
  void ExpectTable(const Figures& figures) const {
    const std::vector<std::string> lines = TableLines(figures, '\xC4');
    int row = 18;
    for (const std::string& line : lines) {
      SCOPED_TRACE(row);
      EXPECT_EQ(Row(row++), line.substr(0, line.find_last_not_of(' ') + 1));
    }
  }

  std::unique_ptr<host::MemoryHost> host_;
};

// The keys are empty, so the run stops at its first prompt. The command list at the end shows that
// only the system is examined by then: CHKDSK waits until a drive is picked.
TEST_F(MenuModeTest, FirstStartShowsTheNoteAndTheDriveListInTheStartScheme) {
  RunUntilWaiting({});
  EXPECT_TRUE(host_->text_mode);
  EXPECT_EQ(Row(1), "    TALLYGAP 2.2");
  EXPECT_EQ(Row(12), "    16384 to < 32768            -----                  16384");
  EXPECT_EQ(Row(13), "    (Note: 1 Mbyte = 1,048,576 bytes)");
  EXPECT_EQ(Text(14, 1, 80),
            "To measure the wasted space on any accessible drive:\\directory . . ." +
                std::string(12, ' '));
  EXPECT_EQ(Text(15, 1, 73), "         Select drive:\\directory...  C:" + std::string(34, ' '));
  EXPECT_EQ(Text(18, 1, 76), "   " + std::string(kHint));
  EXPECT_TRUE(HasColors(1, 1, 80, kText11));
  EXPECT_TRUE(HasColors(14, 1, 80, kText11));
  EXPECT_TRUE(HasColors(15, 38, 36, kHilite11));
  EXPECT_TRUE(HasColors(18, 4, 73, kHilite11));
  EXPECT_TRUE(HasColors(25, 1, 80, kText11));
  EXPECT_EQ(Log(), kLogHeader);
  EXPECT_EQ(host_->commands, (std::vector<std::string>{"ver > c:\\~tmp.tmp", "set > c:\\tmp.tm~"}));
}

TEST_F(MenuModeTest, EscInTheFirstDriveListClosesTheProgram) {
  Run({keys::kEsc});
  // The deletion of a listing not yet made fails; the trap closes with its message.
  int row = 0;
  // The closing message is searched for over the whole screen, as its row depends on where the
  // cursor was. The row before it must be blank, and row 0 means it was not found.
  for (int r = 1; r <= 25; ++r) {
    if (Row(r) == "TallyGap closed...") row = r;
  }
  ASSERT_NE(row, 0);
  EXPECT_EQ(Row(row - 1), "");
  EXPECT_TRUE(HasColors(row, 1, 80, {7, 0}));
  EXPECT_TRUE(host_->left);
  EXPECT_EQ(Log(), kLogHeader);  // a log of the header alone
}

// The first Enter picks C: and the second accepts the proposed size. The commands at the end fix
// the order: CHKDSK runs between the two keys, then the flat listing, then the tree. The field on
// row 15 also changes from highlight to plain text once its choice is made.
TEST_F(MenuModeTest, APickedDriveIsEvaluatedAtItsDetectedSize) {
  RunUntilWaiting({keys::kEnter, keys::kEnter});
  EXPECT_EQ(Row(13),
            "(Def. of terms in results: Short files \xF3 1 cluster; Long files > 1 cluster)");
  EXPECT_EQ(Text(15, 38, 2), "C:");
  EXPECT_EQ(Text(16, 1, 62), "         Select cluster size ......   4096 bytes (actual size)");
  ExpectTable(kC4096);
  EXPECT_EQ(Row(24), "");
  EXPECT_EQ(Text(25, 1, 80), std::string(kCommandLine) + " ");
  EXPECT_TRUE(HasColors(25, 1, 79, kHilite11));
  EXPECT_TRUE(HasColors(13, 1, 80, kText11));
  EXPECT_TRUE(HasColors(15, 38, 2, kText11));
  EXPECT_TRUE(HasColors(16, 37, 26, kText11));
  for (int row = 18; row <= 23; ++row) EXPECT_TRUE(HasColors(row, 1, 80, kText11));
  EXPECT_EQ(Log(),
            kLogHeader + LogEntry("C:", "Cluster size (bytes) .... 4096 (actual size)", kC4096));
  EXPECT_EQ(host_->commands,
            (std::vector<std::string>{
                "ver > c:\\~tmp.tmp", "set > c:\\tmp.tm~", "chkdsk C: > c:\\tempchk.tm~",
                std::string("dir C:\\") + kFlat, std::string("dir C:\\") + kTree}));
}

// A listing that left folders out: its message goes where DIR's messages go, the results say
// on row 24 how many folders they leave out, the log entry has a line for it, and D clears
// the note with the rest of the results.
TEST_F(MenuModeTest, ResultsThatLeaveFoldersOutSaySo) {
  // Only the tree listing reports folders here; the flat one keeps its answer from Reset. The
  // callback raises the host's own counter while the command runs, and the figures stay those of
  // the plain listing because the text is unchanged.
  host_->OnCommand("dir C:\\" + std::string(kTree),
                   {kDriveC, "Access denied - C:\\SECRET",
                    [](host::MemoryHost& host) { host.folders_left_out += 2; }});
  RunUntilWaiting({keys::kEnter, keys::kEnter});
  ExpectTable(kC4096);
  EXPECT_EQ(Row(24), " Note: 2 folders could not be read; the totals leave out what they hold.");
  EXPECT_EQ(Text(25, 1, 80), std::string(kCommandLine) + " ");
  const std::string log = Log();
  EXPECT_NE(log.find("Cluster size (bytes) .... 4096 (actual size)\r\n"
                     "Folders left out (unreadable) 2\r\n\r\n"),
            std::string::npos)
      << log;
  Reset();
  host_->OnCommand("dir C:\\" + std::string(kTree),
                   {kDriveC, "", [](host::MemoryHost& host) { ++host.folders_left_out; }});
  RunUntilWaiting({keys::kEnter, keys::kEnter, "d"});
  EXPECT_EQ(Row(24), "");
}

// A folder the probe's listing meets as well as the main listing is counted once.
TEST_F(MenuModeTest, AFolderBothListingsMeetIsCountedOnce) {
  for (const char* switches : {kFlat, kTree}) {
    host_->OnCommand(
        "dir C:\\" + std::string(switches),
        {kDriveC, "Access denied - C:\\", [](host::MemoryHost& host) { ++host.folders_left_out; }});
  }
  // The host's counter has reached 2 by now, one from each command, yet the screen and the log
  // must both say 1. This is also the case that checks the singular "folder".
  RunUntilWaiting({keys::kEnter, keys::kEnter});
  EXPECT_EQ(Row(24), " Note: 1 folder could not be read; the totals leave out what they hold.");
  EXPECT_NE(Log().find("Folders left out (unreadable) 1\r\n"), std::string::npos) << Log();
}

TEST_F(MenuModeTest, EscOnTheResultsLeavesThemAndTheNoteAndDeletesTheListing) {
  EXPECT_EQ(Run({keys::kEnter, keys::kEnter, keys::kEsc}), 0);
  ExpectTable(kC4096);
  EXPECT_EQ(Text(24, 1, 80), kNote);
  EXPECT_TRUE(HasColors(24, 1, 80, {7, 0}));
  EXPECT_EQ(Text(25, 1, 80), std::string(80, ' '));
  EXPECT_TRUE(HasColors(25, 1, 80, {7, 0}));
  EXPECT_EQ(host_->screen().row(), 25);
  EXPECT_FALSE(ListingExists());
  EXPECT_TRUE(host_->left);
  EXPECT_EQ(Log(),
            kLogHeader + LogEntry("C:", "Cluster size (bytes) .... 4096 (actual size)", kC4096));
}

TEST_F(MenuModeTest, AnotherClusterSizeReusesTheListingAndAddsAnEntry) {
  RunUntilWaiting({keys::kEnter, keys::kEnter, "c", keys::kDown, keys::kEnter});
  EXPECT_EQ(Text(16, 37, 26), "  8192 bytes" + std::string(14, ' '));
  ExpectTable(kC8192);
  EXPECT_EQ(Log(), kLogHeader +
                       LogEntry("C:", "Cluster size (bytes) .... 4096 (actual size)", kC4096) +
                       LogEntry("C:", "Cluster size (bytes) .... 8192 ", kC8192));
  // The five are VER, SET, CHKDSK, the flat listing and the tree listing, all from the first
  // evaluation.
  EXPECT_EQ(host_->commands.size(), 5u);  // no second listing
}

TEST_F(MenuModeTest, TheClusterListAfterCStartsOnTheSizeChosenBefore) {
  // Two steps down from the detected 4096 lead over 8192 to 16384. The capital C also shows that
  // the command key works in either case, as other tests send "c".
  RunUntilWaiting({keys::kEnter, keys::kDown, keys::kDown, keys::kEnter, "C"});
  EXPECT_EQ(Text(16, 1, 62),
            "         Select cluster size ......  16384 bytes" + std::string(14, ' '));
  EXPECT_TRUE(HasColors(16, 37, 26, kHilite11));
  EXPECT_EQ(Text(18, 1, 76), kKeyHelp);
  EXPECT_EQ(Row(13), "");
  for (int row = 19; row <= 25; ++row) EXPECT_EQ(Row(row), "") << row;
}

// Adds a drive D: whose allocation unit, 1,024 bytes, is not among the sizes offered. These
// answers belong to the host made in the base constructor, so a call to Reset in a test of this
// class would lose them.
class DriveDTest : public MenuModeTest {
 protected:
  DriveDTest() {
    host_->OnCommand("chkdsk D: > c:\\tempchk.tm~", {Chkdsk("1,024"), "", {}});
    Listing("D:\\", Header("D", "") + File("BIG", "DAT", "5,000,000", "BIG.DAT") +
                        File("SMALL", "TXT", "100", "SMALL.TXT") + "         2 file(s)\r\n");
  }
};

TEST_F(DriveDTest, ASizeNotInTheListStartsOn4096Unmarked) {
  RunUntilWaiting({keys::kDown, keys::kEnter});
  EXPECT_EQ(Text(16, 37, 26), "  4096 bytes" + std::string(14, ' '));
  EXPECT_TRUE(HasColors(16, 37, 26, kHilite11));
}

TEST_F(DriveDTest, DReturnsToTheDriveListOnTheDrivePickedBefore) {
  RunUntilWaiting({keys::kDown, keys::kEnter, keys::kEnter, "d"});
  EXPECT_EQ(Text(15, 38, 36), "D:" + std::string(34, ' '));
  EXPECT_TRUE(HasColors(15, 38, 36, kHilite11));
  EXPECT_EQ(Text(18, 1, 76), kKeyHelp);  // the key help at once, not the hint
  EXPECT_EQ(Row(13), "");
  for (int row = 16; row <= 25; ++row) {
    if (row != 18) {
      EXPECT_EQ(Row(row), "") << row;
    }
  }
}

/// Keys that pick "Define Directory" and type a path, then Enter.
std::vector<std::string> TypedPath(std::string_view path) {
  // Up from C: reaches "Define Directory" and Enter opens the entry field. Each character becomes
  // a key of its own: emplace_back(1, c) builds a string of one c.
  std::vector<std::string> typed{keys::kUp, keys::kEnter, ""};
  for (char c : path) typed.emplace_back(1, c);
  typed.push_back(keys::kEnter);
  return typed;
}

class TypedPathTest : public MenuModeTest {
 protected:
  void Type(std::string_view path, std::initializer_list<std::string> then = {}) {
    // Keys adds to what is already queued, so the path goes in one key at a time and the keys in
    // then follow its closing Enter.
    for (const std::string& key : TypedPath(path)) host_->Keys({key});
    RunUntilWaiting(then);
  }
};

TEST_F(TypedPathTest, AnAcceptedPathIsListedAndLoggedInItsNormalForm) {
  Listing("C:\\DATA", Header("C", "DATA") + kDataBlock);
  // The typed path is lower case, lacks the backslash after the colon and has one too many at its
  // end; all three are put right before it is shown, listed and logged. CHKDSK is still given the
  // drive alone.
  Type("c:data\\", {keys::kEnter});
  EXPECT_EQ(Text(15, 5, 41), "     Select drive:\\directory...  C:\\DATA ");
  EXPECT_TRUE(HasColors(15, 5, 41, kText11));
  EXPECT_EQ(host_->commands[2], "chkdsk C: > c:\\tempchk.tm~");
  EXPECT_EQ(host_->commands[3], std::string("dir C:\\DATA") + kFlat);
  EXPECT_EQ(host_->commands[4], std::string("dir C:\\DATA") + kTree);
  // Only BIG.DAT counts: 1,221 clusters of 4,096 are 5,001,216 bytes, 1,216 of them wasted, which
  // rounds to 0.0 percent.
  EXPECT_EQ(Text(21, 1, 68), TableRow(" Long files", "5,001,216", "1,216", "0.0", "1"));
  EXPECT_EQ(Log().substr(sizeof kLogHeader - 1, 35), "Drive:\\path\\directory ... C:\\DATA\r\n");
}

TEST_F(TypedPathTest, RefusedTargetsShowTheirNoteAndGoBackToTheDriveList) {
  struct Case {
    const char* name;
    const char* typed;
    const char* note;
    bool listed;  // refused only once the cluster size is chosen and the listing made
  };
  // The first four are refused as soon as they are typed; the last two need one more Enter,
  // because the listing is made only after the cluster size is chosen. 1E300 exceeds the single
  // precision maximum of about 3.4E38, and that one entry refuses the whole listing even though
  // the entries before it are valid.
  static const Case kCases[] = {
      {"malformed", "CDATA", "Invalid or inaccessible drive\\path\\file .... Redo selection",
       false},
      {"single character", "C", "Invalid or inaccessible drive\\path\\file .... Redo selection",
       false},
      {"drive A:", "a:\\data", "Drive A: or B: not acceptable ... Redo selection", false},
      {"drive B:", "B:", "Drive A: or B: not acceptable ... Redo selection", false},
      {"no entry line", "C:\\NONE", "Drive\\path\\file not acceptable ... Redo selection", true},
      {"a size beyond single precision", "C:\\HUGE",
       "Drive\\path\\file not acceptable ... Redo selection", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Reset();
    Listing("C:\\NONE", Header("C", "NONE") + "File not found\r\n");
    Listing("C:\\HUGE",
            Header("C", "HUGE") + kDataBlock + File("HUGE", "DAT", "1E300", "HUGE.DAT"));
    if (c.listed) {
      Type(c.typed, {keys::kEnter});
    } else {
      Type(c.typed);
    }
    EXPECT_EQ(Row(16), std::string(" ") + c.note);
    EXPECT_TRUE(HasColors(16, 2, static_cast<int>(std::string(c.note).size()), kHilite11));
    EXPECT_EQ(host_->beeps, 1);
    EXPECT_EQ(Text(15, 38, 2), "C:");  // the drive list again, on C:
    EXPECT_TRUE(HasColors(15, 38, 2, kHilite11));
    EXPECT_EQ(Text(18, 1, 76), kKeyHelp);
    EXPECT_EQ(Log(), kLogHeader);
  }
}

// CHKDSK, run for the cluster size the list proposes, refuses a drive that does not exist:
// its message stays off the frame, which goes on to the cluster list as drawn.
TEST_F(TypedPathTest, ChkdskRefusingTheDriveLeavesTheFrameAlone) {
  host_->OnCommand("chkdsk Q: > c:\\tempchk.tm~", {"", "Invalid drive specification", {}});
  Type("q:\\x");
  // No listing is scripted for Q:, and none is needed: the run stops at the cluster list, before
  // DIR, so CHKDSK is the last command.
  EXPECT_EQ(host_->commands.back(), "chkdsk Q: > c:\\tempchk.tm~");
  for (int row = 1; row <= 25; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Row(row).find("Invalid drive"), std::string::npos);
  }
  EXPECT_EQ(Text(15, 5, 41), "     Select drive:\\directory...  Q:\\X    ");
}

TEST_F(TypedPathTest, ARefusedTargetAfterAnEvaluationKeepsTheLog) {
  host_->Keys({keys::kEnter, keys::kEnter, "d"});
  for (const std::string& key : TypedPath("CDATA")) host_->Keys({key});
  // The evaluation before the refusal left a listing to delete, so Esc here ends with code 0,
  // unlike Esc at the very first list, where the deletion fails and the closing message appears.
  EXPECT_EQ(Run({keys::kEsc}), 0);
  EXPECT_EQ(Log(),
            kLogHeader + LogEntry("C:", "Cluster size (bytes) .... 4096 (actual size)", kC4096));
  EXPECT_EQ(Row(13), "");  // the screen was drawn afresh, without the note
  EXPECT_FALSE(ListingExists());
}

// A path longer than the field is shown on row 15 alone: nothing wraps onto the rows below,
// nothing stays at the row's end, and the screen never scrolls.
TEST_F(TypedPathTest, ALongPathStaysWithinItsRow) {
  // Each folder adds 9 characters, so the loop ends at 2 + 100 x 9 = 902, enough for the longest
  // cut of 900. The field shows ".." and the last 30 characters; with 11 spaces that fills the 43
  // columns from 38 to 80. For 130 characters the tail starts at offset 100.
  std::string deep = "C:";
  while (deep.size() < 900) deep += "\\FOLDER12";
  struct Case {
    const char* name;
    std::string typed;
    std::string field;  // row 15 from column 38 to the end of the row
  };
  const Case kCases[] = {
      {"accepted, 130 characters", deep.substr(0, 130),
       ".." + deep.substr(100, 30) + std::string(11, ' ')},
      {"accepted, 900 characters", deep.substr(0, 900),
       ".." + deep.substr(870, 30) + std::string(11, ' ')},
      {"drive A:, 60 characters", "A" + deep.substr(1, 59), "C:" + std::string(41, ' ')},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Reset();
    Type(c.typed);
    EXPECT_EQ(Row(1), "    TALLYGAP 2.2");
    EXPECT_EQ(Text(15, 38, 43), c.field);
    EXPECT_EQ(Row(17), "");
  }
}

TEST_F(TypedPathTest, CancellingTheEntryGoesBackToTheDriveListOnCWithTheHint) {
  struct Case {
    const char* name;
    std::string key;
    int beeps;
  };
  const Case kCases[] = {{"Esc", keys::kEsc, 0}, {"Enter on nothing", keys::kEnter, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Reset();
    // Typing x and deleting it leaves the entry empty but already used, so Enter is tested on a
    // field that has been edited. Enter on nothing beeps, Esc does not, and both return to C: with
    // the hint of a first start.
    host_->Keys({keys::kUp, keys::kEnter, "", "x", keys::kBackspace, c.key});
    RunUntilWaiting({});
    EXPECT_EQ(host_->beeps, c.beeps);
    EXPECT_EQ(Text(15, 5, 70),
              std::string("     Select drive:\\directory...  C:") + std::string(35, ' '));
    EXPECT_EQ(Text(18, 1, 76), "   " + std::string(kHint));
  }
}

TEST_F(MenuModeTest, AListingOf209BytesIsRefusedAndOneOf210Evaluated) {
  for (std::size_t length : {209u, 210u}) {
    SCOPED_TRACE(length);
    Reset();
    host_->OnCommand("chkdsk D: > c:\\tempchk.tm~", {Chkdsk("4,096"), "", {}});
    std::string listing = Header("D", "") + File("ONE", "TXT", "100", "ONE.TXT") +
                          "         1 file(s)            100 bytes\r\n";
    // The subtraction in the next line is unsigned and would wrap to a huge count if the text were
    // already longer than wanted. The padding goes in front of the final CR LF, so the last line
    // grows and the number of lines stays the same.
    ASSERT_LE(listing.size(), length);
    listing.insert(listing.size() - 2, length - listing.size(), ' ');
    Listing("D:\\", listing);
    RunUntilWaiting({keys::kDown, keys::kEnter, keys::kEnter});
    if (length == 209) {
      EXPECT_EQ(Row(16), " Invalid or inaccessible drive\\path\\file .... Redo selection");
      EXPECT_EQ(host_->beeps, 1);
    } else {
      EXPECT_EQ(Text(20, 1, 68), TableRow(" Short files", "4,096", "3,996", "97.6", "1"));
      EXPECT_EQ(host_->beeps, 0);
    }
  }
}

TEST_F(MenuModeTest, AltCWalksTheSchemesInOrderAndDropsTheNote) {
  struct Scheme {
    int text, hilite, back;
  };
  static const Scheme kSchemes[] = {{7, 15, 0},  {0, 9, 7},   {11, 14, 0}, {15, 11, 1},
                                    {10, 14, 1}, {11, 15, 1}, {7, 15, 1},  {7, 11, 1},
                                    {7, 3, 1},   {7, 3, 0},   {11, 14, 1}};
  // A plain start uses scheme 11, so the first press wraps round to scheme 1, at index 0, and the
  // eleventh comes back to the starting colours. Each count of presses gets a fresh run from the
  // start.
  for (int presses = 1; presses <= 11; ++presses) {
    SCOPED_TRACE(presses);
    Reset();
    for (int i = 0; i < presses; ++i) host_->Keys({keys::kAltC});
    RunUntilWaiting({});
    const Scheme& s = kSchemes[presses - 1];
    EXPECT_TRUE(HasColors(1, 1, 80, {s.text, s.back}));
    EXPECT_TRUE(HasColors(14, 1, 80, {s.text, s.back}));
    EXPECT_TRUE(HasColors(15, 38, 2, {s.hilite, s.back}));
    EXPECT_TRUE(HasColors(18, 1, 76, {s.hilite, s.back}));
    EXPECT_EQ(Row(13), "");
    EXPECT_EQ(Text(18, 1, 76), kKeyHelp);
    EXPECT_EQ(Text(15, 5, 32), "     Select drive:\\directory... ");
  }
}

TEST_F(MenuModeTest, TheSubDirectoryModesShowTheirTagAndReachTheLog) {
  // The key pressed last decides the mode, and pressing Alt-N twice does not switch it back. In
  // the mode without sub-directories the flat listing is itself the listing evaluated, so no tree
  // command follows it.
  RunUntilWaiting({keys::kAltA, keys::kAltN, keys::kAltN, keys::kAltA});
  EXPECT_EQ(Text(14, 71, 8), "w/subs  ");
  EXPECT_TRUE(HasColors(14, 71, 8, kText11));

  Reset();
  RunUntilWaiting({keys::kAltA, keys::kAltN, keys::kEnter, keys::kEnter});
  EXPECT_EQ(Text(14, 71, 8), "w/o subs");
  EXPECT_EQ(host_->commands.back(), std::string("dir C:\\") + kFlat);  // no probe, no tree
  EXPECT_NE(
      Log().find("Cluster size (bytes) .... 4096 (actual size)\r\nNo sub-dirs mode...\r\n\r\n"),
      std::string::npos);
}

TEST_F(MenuModeTest, F2AndAltCShowTheSameFiguresWithoutANewEntry) {
  std::string shell_screen;
  // The empty command is the DOS shell. Its callback copies the screen while the shell is running,
  // since the results are drawn over it afterwards; shell_screen is captured by reference and must
  // outlive the run.
  host_->OnCommand(
      "", {"", "", [&](host::MemoryHost& host) { shell_screen = host.screen().Text(1, 1, 40); }});
  RunUntilWaiting({keys::kEnter, keys::kEnter, keys::kF2, keys::kAltC, keys::kAltC});
  EXPECT_EQ(shell_screen, "Type EXIT to return to TALLYGAP         ");
  ExpectTable(kC4096);
  EXPECT_EQ(Text(16, 37, 26), "  4096 bytes (actual size)");
  EXPECT_EQ(Text(15, 38, 2), "C:");
  for (int row = 18; row <= 23; ++row) EXPECT_TRUE(HasColors(row, 1, 80, {0, 7}));  // scheme 2
  EXPECT_TRUE(HasColors(25, 1, 79, {9, 7}));
  EXPECT_EQ(Log(),
            kLogHeader + LogEntry("C:", "Cluster size (bytes) .... 4096 (actual size)", kC4096));
  EXPECT_EQ(std::count(host_->commands.begin(), host_->commands.end(), ""), 1);
}

TEST_F(MenuModeTest, TheViewerOpensTheLogUntilAltVSwitchesToTheShell) {
  host_->tail = "/V LIST";
  RunUntilWaiting({keys::kEnter, keys::kEnter});
  EXPECT_EQ(Text(25, 71, 9), "view Log ");

  Reset();
  host_->tail = "/V LIST";
  // The first F2 opens the log in the viewer, Alt-V switches, and the second F2 starts the shell.
  // The last two Alt-V presses go to the viewer and back again, which is why row 25 ends with "DOS
  // Shell".
  RunUntilWaiting(
      {keys::kEnter, keys::kEnter, keys::kF2, keys::kAltV, keys::kF2, keys::kAltV, keys::kAltV});
  const std::vector<std::string> tail(host_->commands.end() - 2, host_->commands.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"LIST \\tallygap.log", ""}));
  EXPECT_EQ(Text(25, 71, 9), "DOS Shell");
}

TEST_F(MenuModeTest, WithoutALogTheRunGoesOnWithTheShellOnlyAndNoNote) {
  host_->tail = "/V LIST";
  // The creation of the log is made to fail before the run. Although a viewer was named, Alt-V
  // then has no log to offer, so F2 still starts the shell, and the run ends normally with code 0.
  host_->Fail(host::MemoryHost::Op::kCreate, "\\tallygap.log", host::kPermissionDenied);
  EXPECT_EQ(Run({keys::kEnter, keys::kEnter, keys::kAltV, keys::kF2, keys::kEsc}), 0);
  EXPECT_FALSE(host_->File("c:\\tallygap.log"));
  EXPECT_EQ(host_->commands.back(), "");
  ExpectTable(kC4096);
  EXPECT_EQ(Row(24), "");
  EXPECT_EQ(Row(25), "");
}

TEST_F(MenuModeTest, AltTShowsTheTraceAndKeepsTheListing) {
  struct Case {
    const char* tail;
    const char* trace;
  };
  static const Case kCases[] = {
      {"", "Windows 95. [Version 4.00.950]"},
      {"/98", "DOS version not checked"},
      {"/M D", "step10"},  // debug mode: the last step reached
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.tail);
    Reset();
    host_->tail = c.tail;
    Run({keys::kEnter, keys::kEnter, keys::kAltT});
    EXPECT_EQ(Row(24), std::string(c.trace) + "; file c:\\tempdir.tm~ not deleted.");
    EXPECT_TRUE(HasColors(24, 1, 80, {7, 0}));
    EXPECT_EQ(Row(25), "");
    EXPECT_TRUE(ListingExists());
  }
}

TEST_F(MenuModeTest, OtherKeysOnTheResultsBeep) {
  RunUntilWaiting({keys::kEnter, keys::kEnter, keys::kEnter, keys::kUp, "x"});
  EXPECT_EQ(host_->beeps, 3);
  ExpectTable(kC4096);
}

TEST_F(MenuModeTest, AListingDeletedFromTheShellClosesTheProgramAtEsc) {
  // The shell's callback removes the listing behind the program's back. The deletion at Esc then
  // fails just as it does when no listing was ever made, and leads to the same closing message.
  host_->OnCommand("", {"", "", [](host::MemoryHost& host) { host.Delete("c:\\tempdir.tm~"); }});
  Run({keys::kEnter, keys::kEnter, keys::kF2, keys::kEsc});
  EXPECT_EQ(Row(24), "TallyGap closed...");
}

TEST_F(MenuModeTest, ATailWithNothingRecognisedShowsTheUsageScreenFirst) {
  host_->tail = "C";
  // The one Esc ends the run at the usage screen, before the log is created, so not even a header
  // is written.
  Run({keys::kEsc});
  EXPECT_EQ(Row(2), "TALLYGAP 2.2");
  EXPECT_EQ(Row(23),
            "Press <Esc> to end or <any other key> to see Cluster size vs Partition size.");
  EXPECT_TRUE(HasColors(2, 1, 80, {7, 0}));
  EXPECT_FALSE(host_->File("c:\\tallygap.log"));
}

TEST_F(MenuModeTest, ASignalWhileWaitingGivesTheTerminalBack) {
  host_->Interrupt(SIGTERM);
  // The exception leaves RunProgram, so the caller sees the signal, and left must be true by then:
  // the terminal has to be given back while the exception is on its way out.
  EXPECT_THROW(driver::RunProgram(*host_), host::Interrupted);
  EXPECT_TRUE(host_->left);
}

TEST_F(MenuModeTest, TheDriveListRunsFromDefineDirectoryToTheLastDrive) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    const char* field;  // row 15 from column 38, 16 characters
    int beeps;
  };
  const Case kCases[] = {
      {"Up on C:", {keys::kUp}, "Define Directory", 0},
      {"Left twice", {keys::kLeft, keys::kLeft}, "Define Directory", 1},
      {"back to C:", {keys::kUp, keys::kRight}, "C:              ", 0},
      {"down to the last drive", {keys::kDown, keys::kDown}, "E:              ", 0},
      {"past the last drive", {keys::kDown, keys::kDown, keys::kDown}, "E:              ", 1},
      {"a key of no use here", {"x", keys::kF2}, "C:              ", 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Reset();
    // LASTDRIVE sets the lower end of the list: from C: two steps down reach E:, and a third stays
    // there with a beep. At the other end a second Left stays on "Define Directory" and beeps too.
    host_->PutFile("c:\\config.sys", "FILES=30\r\nLASTDRIVE=E\r\n");
    for (const std::string& key : c.keys) host_->Keys({key});
    RunUntilWaiting({});
    EXPECT_EQ(Text(15, 38, 16), c.field);
    EXPECT_TRUE(HasColors(15, 38, 16, kHilite11));
    EXPECT_EQ(host_->beeps, c.beeps);
    EXPECT_EQ(Text(18, 1, 76), kKeyHelp);  // the hint gives way at the first key
  }
}

TEST_F(MenuModeTest, EscInAListEndsTheRun) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    bool closed;  // no listing yet: the trap's closing message
  };
  const Case kCases[] = {
      {"cluster list, first pass", {keys::kEnter, keys::kEsc}, true},
      {"drive list after an evaluation", {keys::kEnter, keys::kEnter, "d", keys::kEsc}, false},
      {"cluster list after an evaluation", {keys::kEnter, keys::kEnter, "c", keys::kEsc}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Reset();
    for (const std::string& key : c.keys) host_->Keys({key});
    // The keys are queued already, so Run adds none. Whether the closing message appears depends
    // on whether a listing exists to be deleted: the first case picks a drive but leaves before
    // DIR has run.
    Run({});
    bool message = false;
    for (int row = 1; row <= 25; ++row) message = message || Row(row) == "TallyGap closed...";
    EXPECT_EQ(message, c.closed);
    EXPECT_FALSE(ListingExists());
    EXPECT_TRUE(HasColors(25, 1, 80, {7, 0}));
    EXPECT_TRUE(host_->left);
  }
}

TEST_F(MenuModeTest, AltCInTheClusterListRedrawsTheScreenInTheNextScheme) {
  // The redraw must keep both choices, the drive C: and the 8192 reached with Down, while the
  // colours move from scheme 11 to scheme 1, text 7 and highlight 15 on 0.
  RunUntilWaiting({keys::kEnter, keys::kDown, keys::kAltC});
  EXPECT_EQ(Row(13), "");
  EXPECT_EQ(Row(12), "    16384 to < 32768            -----                  16384");
  EXPECT_EQ(Text(15, 38, 2), "C:");
  EXPECT_EQ(Text(16, 10, 53), "Select cluster size ......   8192 bytes              ");
  EXPECT_EQ(Text(18, 1, 76), kKeyHelp);
  EXPECT_TRUE(HasColors(14, 1, 80, {7, 0}));
  EXPECT_TRUE(HasColors(16, 10, 27, {7, 0}));
  EXPECT_TRUE(HasColors(16, 37, 26, {15, 0}));
  EXPECT_TRUE(HasColors(18, 1, 76, {15, 0}));
}

/// A sample of genuine DOS output, from its `first` line on, with CR LF line ends.
std::string Sample(const std::string& name, int first = 1) {
  std::string text;
  int number = 0;
  for (const std::string& line : test_support::SampleLines(name)) {
    // Lines are counted from 1, so first = 2 drops just the first line and first = 1 keeps them
    // all.
    if (++number >= first) text += line + "\r\n";
  }
  return text;
}

TEST_F(MenuModeTest, AGenuineMsDos622ListingIsEvaluatedAtTheFallbackSize) {
  host_->OnCommand("ver > c:\\~tmp.tmp", {"\r\nMS-DOS Version 6.22\r\n\r\n", "", {}});
  // The report's unit, 1024 bytes, is not in the list: a short-name system proposes 16384.
  host_->OnCommand("chkdsk C: > c:\\tempchk.tm~", {Sample("chkdsk-msdos50-1.txt"), "", {}});
  const std::string listing = Sample("dir-msdos622-1.txt", 2);  // without the prompt line
  ASSERT_GT(listing.size(), 210u);
  Listing("C:\\", listing);
  RunUntilWaiting({keys::kEnter, keys::kEnter});
  EXPECT_EQ(Text(16, 37, 26), " 16384 bytes" + std::string(14, ' '));
  // The figures are whole clusters of 16,384: three short files take 49,152, and one long file
  // takes 4 clusters, 65,536, of which 10,891 are wasted, so it is 54,645 bytes long. All files:
  // 50,601 / 114,688 is 44.1 percent.
  ExpectTable({{"49,152", "65,536", "114,688"},
               {"39,710", "10,891", "50,601"},
               {"80.8", "16.6", "44.1"},
               {"3", "1", "4"}});
}

}  // namespace
}  // namespace menu
