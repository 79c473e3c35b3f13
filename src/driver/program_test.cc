// Whole Command Mode runs on the in-memory host, with genuine listings and reports fed in:
// what reaches standard output, the command lines run, the files deleted, the exit status.
#include "driver/program.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "driver/command_mode.h"
#include "host/hosts/memory_host.h"
#include "host/keys.h"
#include "support/run_texts.h"
#include "support/samples.h"
#include "support/scripted_run.h"

namespace driver {

using run::ExitStatus;
using run::Point;
using run::RunSettings;
using run::Trap;
namespace {

using host::MemoryHost;

using test_support::Heading;
using test_support::kFlat;
using test_support::kHeader;
using test_support::kRule;
using test_support::kTree;

using test_support::Sample;

// The genuine MS-DOS 6.22 listing: a directory and files of 54,645, 9,349, 71 and 22 bytes.
const std::string kListing622 = Sample("dir-msdos622-1.txt");
// Its header, the COMMAND.COM line alone and a summary.
const std::string kOneFile =
    "\n Volume in drive C is MS-DOS_6\n Volume Serial Number is 5B8F-88E6\n Directory of C:\\\n"
    "\nCOMMAND  COM        54,645 05-31-94   6:22a\n        1 file(s)         54,645 bytes\n"
    "                      10,432,512 bytes free\n";
const std::string kNoMatch =
    "\r\n Volume in drive C is MS-DOS_6\r\n Volume Serial Number is 5B8F-88E6\r\n"
    " Directory of C:\\\r\n\r\n";

class CommandModeRun : public test_support::ScriptedRun {
 protected:
  void SetUp() override {
    Ver("\r\nMS-DOS Version 6.22\r\n\r\n");
    host_.OnCommand("set > c:\\tmp.tm~", {"PATH=C:\\DOS\r\nPROMPT=$P$G\r\n", "", {}});
  }
  void Ver(const std::string& report) { host_.OnCommand("ver > c:\\~tmp.tmp", {report, "", {}}); }
  void Chkdsk(const std::string& report) {
    host_.OnCommand("chkdsk C: > c:\\tempchk.tm~", {report, "", {}});
  }
};

// The road of a target with a given size: the probe listings, the main listing with its
// sub-directories, the table over "Processing... ".
TEST_F(CommandModeRun, TargetWithGivenSize) {
  Dir("C:\\DATA", kFlat, kListing622);
  Dir("C:\\DATA", kTree, kListing622);
  EXPECT_EQ(RunTail("c:\\data /4096"), 0);
  EXPECT_EQ(host_.out,
            Heading("C:\\DATA", " Selected Cluster Size ..... 4096 bytes") + kHeader +
                " Short files              8,192            8,099      98.9        2 \n"
                " Long files              69,632            5,638       8.1        2 \n" +
                kRule + " All files               77,824           13,737      17.7        4 \n");
  EXPECT_EQ(host_.commands,
            (std::vector<std::string>{
                "ver > c:\\~tmp.tmp", "set > c:\\tmp.tm~", std::string("dir C:\\DATA") + kFlat,
                std::string("dir C:\\DATA") + kFlat, std::string("dir C:\\DATA") + kTree}));
  EXPECT_EQ(host_.deleted,
            (std::vector<std::string>{"C:\\~TMP.TMP", "C:\\TMP.TM~", "C:\\TEMPDIR.TM~"}));
  EXPECT_EQ(host_.err, "");
  EXPECT_FALSE(host_.text_mode);
}

// A listing that left out folders it could not read: its messages stay in view, the table of
// what was read follows them, and the run ends with status 1, as du does.
TEST_F(CommandModeRun, FoldersLeftOutEndWithStatusOne) {
  Dir("C:\\DATA", kFlat, kListing622);
  host_.OnCommand(std::string("dir C:\\DATA") + kTree,
                  {kListing622, "Access denied - C:\\DATA\\SECRET",
                   [](MemoryHost& host) { ++host.folders_left_out; }});
  host_.terminal = true;  // the table would go back up over the messages by cursor-up
  EXPECT_EQ(RunTail("c:\\data /4096"), 1);
  EXPECT_EQ(host_.err, "Access denied - C:\\DATA\\SECRET\n");
  EXPECT_EQ(host_.out,
            Heading("C:\\DATA", " Selected Cluster Size ..... 4096 bytes") + "Processing... \r" +
                kHeader +
                " Short files              8,192            8,099      98.9        2 \n"
                " Long files              69,632            5,638       8.1        2 \n" +
                kRule + " All files               77,824           13,737      17.7        4 \n" +
                " Note: 1 folder could not be read; the totals leave out what they hold.\n");
}

// A folder that cannot be read is met by every listing of the run (the first listing, the
// probe, the main listing): it is said and counted once, as the main listing meets it.
TEST_F(CommandModeRun, AFolderEveryListingMeetsIsCountedOnce) {
  const auto unreadable = [](MemoryHost& host) { ++host.folders_left_out; };
  for (const char* switches : {kFlat, kTree}) {
    host_.OnCommand(std::string("dir C:\\DATA") + switches,
                    {kListing622, "Access denied - C:\\DATA", unreadable});
  }
  EXPECT_EQ(RunTail("c:\\data /4096"), 1);
  EXPECT_EQ(host_.commands.size(), 5u);  // two flat listings before the main one
  EXPECT_EQ(host_.err, "Access denied - C:\\DATA\n");
  EXPECT_NE(
      host_.out.find("\n Note: 1 folder could not be read; the totals leave out what they hold.\n"),
      std::string::npos)
      << host_.out;
}

// One sized entry makes the target a single file, listed without sub-directories.
TEST_F(CommandModeRun, SingleFile) {
  Dir("C:\\COMMAND.COM", kFlat, kOneFile);
  EXPECT_EQ(RunTail("C:\\COMMAND.COM /4096"), 0);
  EXPECT_EQ(host_.out,
            Heading("C:\\COMMAND.COM", " Selected Cluster Size ..... 4096 bytes") + kHeader +
                " Short files                  0                0       0.0        0 \n"
                " Long files              57,344            2,699       4.7        1 \n" +
                kRule + " All files               57,344            2,699       4.7        1 \n");
  EXPECT_EQ(host_.commands.size(), 4u);
  EXPECT_EQ(host_.commands.back(), std::string("dir C:\\COMMAND.COM") + kFlat);
}

// "//" leaves sub-directories out and, without a size, detects it through CHKDSK.
TEST_F(CommandModeRun, NoSubdirectoriesDetectedSize) {
  Dir("C:\\DATA", kFlat, kListing622);
  Chkdsk(Sample("chkdsk-msdos622-1.txt"));
  EXPECT_EQ(RunTail("C:\\DATA //"), 0);
  EXPECT_EQ(host_.out,
            Heading("C:\\DATA (w/o subdir files)", " Actual Cluster Size ....... 1024 bytes") +
                kHeader +
                " Short files              2,048            1,955      95.5        2 \n"
                " Long files              65,536            1,542       2.4        2 \n" +
                kRule + " All files               67,584            3,497       5.2        4 \n");
  EXPECT_EQ(host_.commands,
            (std::vector<std::string>{
                "ver > c:\\~tmp.tmp", "set > c:\\tmp.tm~", std::string("dir C:\\DATA") + kFlat,
                "chkdsk C: > c:\\tempchk.tm~", std::string("dir C:\\DATA") + kFlat}));
  EXPECT_EQ(host_.deleted, (std::vector<std::string>{"C:\\~TMP.TMP", "C:\\TMP.TM~",
                                                     "C:\\TEMPCHK.TM~", "C:\\TEMPDIR.TM~"}));
}

// A wildcard whose flat listing finds nothing goes on: the name is searched through the
// sub-directories, and the flat listing's message is never shown (on a terminal the table
// starts where it would for any target).
TEST_F(CommandModeRun, WildcardOnATerminal) {
  host_.terminal = true;
  Dir("C:\\*.COM", kFlat, kNoMatch, "File not found");
  Dir("C:\\*.COM", kTree, kOneFile);
  EXPECT_EQ(RunTail("C:\\*.COM /4096"), 0);
  EXPECT_EQ(host_.err, "");
  EXPECT_EQ(host_.out.substr(0, 30), "\n drive:[path][file] ........ ");
  EXPECT_EQ(host_.commands.back(), std::string("dir C:\\*.COM") + kTree);
  EXPECT_NE(
      host_.out.find(" All files               57,344            2,699       4.7        1 \n"),
      std::string::npos);
}

// The first listing only looks at the target: its message reaches the user when the run ends
// on what it found, never above a table.
TEST_F(CommandModeRun, MessagesOfTheFirstListing) {
  Dir("C:\\COMMAND.COM", kFlat, kNoMatch, "File not found");
  Dir("C:\\COMMAND.COM", kTree, kOneFile);
  EXPECT_EQ(RunTail("C:\\COMMAND.COM @ /4096"), 0);  // found in a sub-folder
  EXPECT_EQ(host_.err, "");
  EXPECT_EQ(host_.out,
            Heading("C:\\COMMAND.COM", " Selected Cluster Size ..... 4096 bytes") + kHeader +
                " Short files                  0                0       0.0        0 \n"
                " Long files              57,344            2,699       4.7        1 \n" +
                kRule + " All files               57,344            2,699       4.7        1 \n");
  host_.out.clear();
  EXPECT_EQ(RunTail("C:\\COMMAND.COM /4096"), 1);  // nowhere: the message says why
  EXPECT_EQ(host_.err, "File not found\n");
  EXPECT_EQ(host_.out, "");
}

// No entry line at the evaluation: "No file(s) found" on the row of "Processing... ".
TEST_F(CommandModeRun, NoFilesFound) {
  Dir("C:\\*.XYZ", kFlat, kNoMatch, "File not found");
  Dir("C:\\*.XYZ", kTree, kNoMatch, "File not found");
  EXPECT_EQ(RunTail("C:\\*.XYZ /4096"), 1);
  // Only the main listing's message reaches standard error; "No file(s) found" replaces
  // "Processing... ".
  EXPECT_EQ(host_.out,
            Heading("C:\\*.XYZ", " Selected Cluster Size ..... 4096 bytes") + "No file(s) found\n");
  EXPECT_EQ(host_.err, "File not found\n");
  EXPECT_EQ(host_.deleted.back(), "C:\\TEMPDIR.TM~");
}

// Near the bottom of the screen the message of the main listing scrolls "Processing... " up a
// row, and "No file(s) found" follows it there.
TEST_F(CommandModeRun, NoFilesFoundAtTheBottomRow) {
  host_.terminal = true;
  const auto fill = [](MemoryHost& host) {
    for (int line = 0; line < 30; ++line) host.console().Print("earlier line", true);
  };
  host_.OnCommand(std::string("dir C:\\*.XYZ") + kFlat, {kNoMatch, "File not found", fill});
  Dir("C:\\*.XYZ", kTree, kNoMatch, "File not found");
  EXPECT_EQ(RunTail("C:\\*.XYZ /4096"), 1);
  const std::string end = "Processing... \x1b[1A\r" + std::string(75, ' ') + "\rNo file(s) found\n";
  ASSERT_GE(host_.out.size(), end.size());
  EXPECT_EQ(host_.out.substr(host_.out.size() - end.size()), end);
}

// Debug mode, no files and no wildcard: the only output is the trace line.
TEST_F(CommandModeRun, DebugTargetWithoutFiles) {
  Dir("C:\\EMPTY", kFlat, kNoMatch);
  EXPECT_EQ(RunTail("C:\\EMPTY /4096 D"), 1);
  EXPECT_EQ(host_.out, "step3; dir finds no file; waswildcard =  0 \n");
  EXPECT_EQ(host_.deleted.back(), "C:\\TEMPDIR.TM~");
}

// " @" searches a single file's name through the sub-directories; "//" takes that back, but
// the command line still counted as a wildcard for the trace.
TEST_F(CommandModeRun, AtSignWithAndWithoutDoubleSlash) {
  struct Case {
    const char* tail;
    const char* main_switches;  // nullptr: the run ends after the first listing
    std::string out_end;
  };
  const Case cases[] = {
      {"C:\\COMMAND.COM @ /4096", kTree,
       "C:\\COMMAND.COM\n Selected Cluster Size ..... 4096 bytes\n\n" + kHeader +
           " Short files              8,192            8,099      98.9        2 \n"
           " Long files              69,632            5,638       8.1        2 \n" +
           kRule + " All files               77,824           13,737      17.7        4 \n"},
      {"C:\\COMMAND.COM //4096 @", kFlat,
       "C:\\COMMAND.COM\n Selected Cluster Size ..... 4096 bytes\n\n" + kHeader +
           " Short files                  0                0       0.0        0 \n"
           " Long files              57,344            2,699       4.7        1 \n" +
           kRule + " All files               57,344            2,699       4.7        1 \n"},
      {"C:\\COMMAND.COM //4096 @ D", nullptr, "step3; dir finds no file; waswildcard = -1 \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    host_.out.clear();
    host_.commands.clear();
    Dir("C:\\COMMAND.COM", kFlat, c.main_switches == nullptr ? kNoMatch : kOneFile);
    Dir("C:\\COMMAND.COM", kTree, kListing622);
    EXPECT_EQ(RunTail(c.tail), c.main_switches == nullptr ? 1 : 0);
    if (c.main_switches == nullptr) {
      EXPECT_EQ(host_.out, c.out_end);
      EXPECT_EQ(host_.commands.size(), 3u);
      continue;
    }
    EXPECT_EQ(host_.out, "\n drive:[path][file] ........ " + c.out_end);
    EXPECT_EQ(host_.commands.size(), 4u);  // no probe: the first listing found a single file
    EXPECT_EQ(host_.commands.back(), std::string("dir C:\\COMMAND.COM") + c.main_switches);
  }
}

// A listing that breaks the listing check ends under errtrap with "No file(s) found".
TEST_F(CommandModeRun, BrokenListingEndsUnderErrtrap) {
  Dir("C:\\DATA", kFlat, kListing622);
  Dir("C:\\DATA", kTree, "x\r\n");
  EXPECT_EQ(RunTail("C:\\DATA /4096 D"), 1);
  EXPECT_EQ(host_.out, Heading("C:\\DATA", " Selected Cluster Size ..... 4096 bytes") +
                           "Processing... \nNo file(s) found\nstep6; errtrap: Error No. 62 \n");
  EXPECT_EQ(host_.deleted.back(), "C:\\TEMPDIR.TM~");
}

TEST_F(CommandModeRun, SizeNotDetected) {
  Dir("C:\\DATA", kFlat, kListing622);
  Chkdsk("Invalid drive specification\r\n");
  EXPECT_EQ(RunTail("C:\\DATA"), 1);
  EXPECT_EQ(host_.out, "Cluster size not detected --- selected size required.\n");
  EXPECT_EQ(host_.deleted.back(), "C:\\TEMPDIR.TM~");
}

// A run that ends for want of a size shows what the first listing said before its last line;
// a wildcard's flat listing that found nothing still says nothing.
TEST_F(CommandModeRun, SizeNotDetectedShowsTheFirstListingsMessages) {
  struct Case {
    const char* target;
    std::string listing;
    const char* message;
    const char* shown;
  };
  const Case cases[] = {
      {"C:\\DATA", kListing622, "Access denied - C:\\DATA", "Access denied - C:\\DATA\n"},
      {"C:\\*.COM", kNoMatch, "File not found", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    host_.out.clear();
    host_.err.clear();
    Dir(c.target, kFlat, c.listing, c.message);
    Chkdsk("Invalid drive specification\r\n");
    EXPECT_EQ(RunTail(c.target), 1);
    EXPECT_EQ(host_.err, c.shown);
    EXPECT_EQ(host_.out, "Cluster size not detected --- selected size required.\n");
  }
}

// With no size known yet, a listing that cannot be deleted is passed over: the run still ends
// with its own message and nothing more.
TEST_F(CommandModeRun, SizeNotDetectedAndTheListingStays) {
  Dir("C:\\DATA", kFlat, kListing622);
  Chkdsk("Invalid drive specification\r\n");
  host_.Fail(MemoryHost::Op::kDelete, "c:\\tempdir.tm~", 70);
  EXPECT_EQ(RunTail("C:\\DATA"), 1);
  EXPECT_EQ(host_.out, "Cluster size not detected --- selected size required.\n");
  EXPECT_EQ(host_.err, "");
}

// Refusals print their lines and end before any listing.
struct Refusal {
  const char* name;
  const char* tail;
  const char* ver;
  const char* out;
  std::size_t commands;
};

void PrintTo(const Refusal& refusal, std::ostream* out) {
  *out << refusal.tail;
}

class CommandModeRefusal : public CommandModeRun, public ::testing::WithParamInterface<Refusal> {};

TEST_P(CommandModeRefusal, EndsBeforeAnyListing) {
  const Refusal& c = GetParam();
  if (c.ver != nullptr) Ver(c.ver);
  EXPECT_EQ(RunTail(c.tail), 1);
  EXPECT_EQ(host_.out, c.out);
  EXPECT_EQ(host_.commands.size(), c.commands);
}

INSTANTIATE_TEST_SUITE_P(
    Tails, CommandModeRefusal,
    ::testing::Values(
        Refusal{"UnknownSwitch", "C:\\DATA /X", nullptr, "Invalid command ...\n", 2},
        Refusal{"SlashWithoutASize", "C:\\DATA /", nullptr,
                "Invalid cluster size ...\n"
                "[Size list: 512, 1024, 2048, 4096, 8192, 16384, 32768]\n",
                2},
        Refusal{"NoDrive", "CD\\X", nullptr, "Invalid filespec - no target drive:\n", 2},
        Refusal{"OlderSystem", "C:\\DATA", "\r\nMS-DOS Version 4.01\r\n",
                "System using MS-DOS Version 4.01 ....\nUnsuitable operating system .... \n", 1}),
    [](const ::testing::TestParamInfo<Refusal>& param) { return std::string(param.param.name); });

// "/98" skips the version report and allows long names, quoted on every listing command.
TEST_F(CommandModeRun, LongNamesWithoutSystemCheck) {
  Dir("\"C:\\MY FILES\"", kFlat, kListing622);
  Dir("\"C:\\MY FILES\"", kTree, kListing622);
  EXPECT_EQ(RunTail("/98 C:\\MY FILES /4096"), 0);
  EXPECT_EQ(host_.commands.front(), "set > c:\\tmp.tm~");
  EXPECT_EQ(host_.commands.back(), std::string("dir \"C:\\MY FILES\"") + kTree);
  EXPECT_EQ(host_.out.substr(0, 42), "\n drive:[path][file] ........ C:\\MY FILES\n");
}

// An error no trap handles stops the run with the standard report.
TEST_F(CommandModeRun, UnhandledError) {
  host_.Fail(MemoryHost::Op::kOpenLines, "c:\\tmp.tm~", 70);
  EXPECT_EQ(RunTail("C:\\DATA /4096"), 2);
  EXPECT_EQ(host_.err, "Permission denied (error 70)\n");
  EXPECT_TRUE(host_.left);
  EXPECT_EQ(host_.out, "");
}

// Any other failure also gives the terminal back before its report.
TEST_F(CommandModeRun, OtherFailureLeavesFirst) {
  host_.OnCommand("set > c:\\tmp.tm~",
                  {"", "", [](MemoryHost&) { throw std::runtime_error("out of luck"); }});
  EXPECT_EQ(RunTail("C:\\DATA /4096"), 2);
  EXPECT_TRUE(host_.left);
  EXPECT_EQ(host_.err, "out of luck\n");
}

// A signal during a key wait gives the terminal back, then passes on.
TEST_F(CommandModeRun, InterruptLeavesThenPassesOn) {
  host_.Interrupt(SIGINT);
  host_.tail = "/?";
  EXPECT_THROW(RunProgram(host_), host::Interrupted);
  EXPECT_TRUE(host_.left);
}

// The help switches end the run after their screens, before the listing preset is read.
TEST_F(CommandModeRun, HelpEndsBeforeThePreset) {
  for (const char* tail : {"/?", "/HELP", "/ ?"}) {
    SCOPED_TRACE(tail);
    host_.commands.clear();
    host_.out.clear();
    host_.Keys({host::keys::kEsc});
    EXPECT_EQ(RunTail(tail), 0);
    EXPECT_EQ(host_.commands, std::vector<std::string>{"ver > c:\\~tmp.tmp"});
    EXPECT_FALSE(host_.text_mode);
    if (std::string_view(tail) == "/ ?") continue;  // the table alone, without a prompt
    // Sent to a file, the text ends with the prompt as written.
    EXPECT_TRUE(
        host_.out.ends_with("\nPress <Esc> to end or <any other key> to see Cluster size "
                            "vs Partition size."))
        << host_.out.substr(host_.out.size() - std::min<std::size_t>(host_.out.size(), 20));
  }
}

// The Linux options never reach the DOS host (the program takes them before it starts one);
// a tail of one dash is DOS's, and refused as a target without a drive.
TEST_F(CommandModeRun, TailsOfOneDashKeepTheirDosText) {
  for (const char* tail : {"-H", "-v", "-x"}) {
    SCOPED_TRACE(tail);
    host_.out.clear();
    EXPECT_EQ(RunTail(tail), 1);
    EXPECT_EQ(host_.out, "Invalid filespec - no target drive:\n");
  }
}

// A tail without a target starts Menu Mode: errtrap in force, the scheme applied, the full
// screen on, the flow at the screen start.
TEST_F(CommandModeRun, MenuModeStartUp) {
  struct Case {
    const char* tail;
    int textcolor;
    bool viewlog;
    const char* tracetext;
  };
  const Case cases[] = {
      {"", 11, false, "MS-DOS Version 6.22"},
      {"/M /V D", 7, true, "step1"},
      {"C", 11, false, "MS-DOS Version 6.22"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    MemoryHost host;
    host.OnCommand("ver > c:\\~tmp.tmp", {"\r\nMS-DOS Version 6.22\r\n\r\n", "", {}});
    host.OnCommand("set > c:\\tmp.tm~", {"DIRCMD=/V\r\n", "", {}});
    host.tail = c.tail;
    run::Run run{host};
    EXPECT_EQ(StartUp(run), Point::restart);
    EXPECT_EQ(run.trap, Trap::errtrap);
    EXPECT_TRUE(host.text_mode);
    EXPECT_FALSE(run.settings.cmdmode);
    EXPECT_EQ(run.settings.textcolor, c.textcolor);
    EXPECT_EQ(run.settings.viewlog, c.viewlog);
    EXPECT_EQ(run.settings.tracetext, c.tracetext);
    EXPECT_EQ(run.settings.dirtree, "/a /-w /-p /-o /-b /-v /s > c:\\tempdir.tm~");
    EXPECT_EQ(host.out, "");
  }
}

TEST(BriefTarget, Shortening) {
  struct Case {
    std::string target;
    bool nosubdirsasked;
    bool singlefile;
    std::string brief;
  };
  const std::string t47 = "C:\\" + std::string(44, 'A');
  const std::string t48 = "C:\\" + std::string(44, 'A') + "B";
  const std::string t27 = "C:\\" + std::string(24, 'A');
  const std::string t28 = "C:\\" + std::string(24, 'A') + "B";
  const Case cases[] = {
      {t47, false, false, t47}, {t48, false, false, "C:\\.." + std::string(43, 'A') + "B"},
      {t27, true, false, t27},  {t28, true, false, "C:\\.." + std::string(23, 'A') + "B"},
      {t28, true, true, t28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.brief);
    RunSettings s;
    s.target = c.target;
    s.nosubdirsasked = c.nosubdirsasked;
    s.singlefile = c.singlefile;
    EXPECT_EQ(BriefTarget(s), c.brief);
  }
}

}  // namespace
}  // namespace driver
