// End-to-end runs of build/tallygap-host against temporary trees, its environment set for
// each run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/stand_in.h"
#include "support/temp_tree.h"

// Runs the built tool as a child process with a fresh temporary folder as drive C:, then checks
// its output, its messages, its exit status and the files left in the folder. The tests prepare
// the folder and add settings to a shared list of variables before a run, because that list is
// read anew each time the tool is started. The inherited environment supplies the rest of the
// child's variables.
extern char** environ;

namespace {

using ToolRun = test_support::ChildResult;

class HostToolTest : public testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so a setting one test appends never reaches
  // another; within a test it stays for the later runs.
  void SetUp() override { env_ = {"TALLYGAP_DRIVE_C=" + root_}; }

  // The tool with the words given, the test's TALLYGAP_ variables in place of any inherited.
  // With `terminal`, standard output is a raw pseudo-terminal, so its bytes arrive unchanged.
  ToolRun Run(const std::vector<std::string>& words, bool terminal = false) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (std::string_view(*entry).rfind("TALLYGAP_", 0) != 0) environment.emplace_back(*entry);
    }
    environment.insert(environment.end(), env_.begin(), env_.end());
    std::vector<std::string> argv = {TALLYGAP_BINARY_DIR "/tallygap-host"};
    argv.insert(argv.end(), words.begin(), words.end());
    const ToolRun run = test_support::RunChild({.argv = argv,
                                                .environment = &environment,
                                                .out_terminal = terminal,
                                                .file_size_limit = file_size_limit_});
    EXPECT_FALSE(run.timed_out);
    return run;
  }
  std::string Get(const std::string& name) { return tree_.Get(name); }

  test_support::TempTree tree_{"tool"};
  const std::string root_ = tree_.root();
  std::vector<std::string> env_;
  long file_size_limit_ = -1;
};

TEST_F(HostToolTest, VerInBothPersonalities) {
  utsname name{};
  ASSERT_EQ(uname(&name), 0);
  ToolRun run = Run({"VER"});
  EXPECT_EQ(run.out, std::string("\r\nWindows 95 compatible [TALLYGAP host layer on Linux ") +
                         name.release + "]\r\n\r\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  env_.push_back("TALLYGAP_SYSTEM=dos");
  // No shell is involved: the ">" reaches the tool inside a single word, so an empty output and a
  // filled file show that the tool did the redirection.
  run = Run({"ver > c:\\~tmp.tmp"});
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(Get("~tmp.tmp"), "\r\nMS-DOS Version 6.22\r\n\r\n");
}

TEST_F(HostToolTest, SetListsTheEnvironmentTheToolWasGiven) {
  env_.push_back("DIRCMD=/O /V");
  const ToolRun run = Run({"set"});
  // The line ends on both sides make this match a whole line, not the tail of a longer name or the
  // start of a longer value.
  EXPECT_NE(run.out.find("\r\nDIRCMD=/O /V\r\n"), std::string::npos);
  EXPECT_NE(run.out.find("\r\nTALLYGAP_DRIVE_C=" + root_ + "\r\n"), std::string::npos);
}

TEST_F(HostToolTest, ChkdskReportsTheAllocationUnitOfTheDrivesFileSystem) {
  struct statvfs vfs {};
  ASSERT_EQ(statvfs(root_.c_str(), &vfs), 0);
  std::string unit = std::to_string(vfs.f_frsize);
  // The report groups thousands: 4096 becomes "4,096", while 512 stays as it is. One comma is
  // enough for units up to 999,999.
  if (unit.size() > 3) unit.insert(unit.size() - 3, 1, ',');
  const ToolRun run = Run({"CHKDSK", "C:", "/F"});
  const std::size_t at = run.out.find(" bytes in each allocation unit\r\n");
  ASSERT_NE(at, std::string::npos) << run.out;
  // Steps back to the start of the line that holds the phrase; the text between is the figure with
  // its leading blanks, which are trimmed before the comparison.
  const std::size_t begin = run.out.rfind('\n', at) + 1;
  const std::string figure = run.out.substr(begin, at - begin);
  EXPECT_EQ(figure.substr(figure.find_first_not_of(' ')), unit);
  EXPECT_EQ(run.err, "");
}

// As on one DOS volume, DIR's header and CHKDSK's report name the same serial number.
TEST_F(HostToolTest, DirAndChkdskShowOneSerialNumberForADrive) {
  const auto serial = [](const std::string& out) {
    const std::size_t at = out.find("Volume Serial Number is ");
    // The phrase is 24 characters long, and the 9 after it are the serial number, two groups of
    // four joined by a hyphen.
    return at == std::string::npos ? std::string("(none)") : out.substr(at + 24, 9);
  };
  for (const char* drive : {"C:", "D:"}) {
    SCOPED_TRACE(drive);
    const ToolRun dir = Run({"DIR", std::string(drive) + "\\NOSUCH.TXT"});
    const ToolRun chkdsk = Run({"CHKDSK", drive});
    // Without this check, two reports that both lack a serial number would compare equal as
    // "(none)".
    EXPECT_NE(serial(dir.out), "(none)") << dir.out;
    EXPECT_EQ(serial(dir.out), serial(chkdsk.out)) << dir.out << chkdsk.out;
  }
}

TEST_F(HostToolTest, MessagesGoToStandardErrorAndTheRedirectFileIsMadeAnyway) {
  static const struct {
    const char* line;
    const char* message;
  } kCases[] = {
      {"chkdsk q: > c:\\old.txt", "Invalid drive specification\n"},
      {"nosuchprogram > c:\\old.txt", "Bad command or file name\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    // Written again for each case, since the run before has emptied it. The temporary stream
    // closes at the end of the statement, so the text is on disk before the tool starts.
    std::ofstream(root_ + "/OLD.TXT") << "old";
    const ToolRun run = Run({c.line});
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Get("OLD.TXT"), "");
  }
  const ToolRun run = Run({"ver > c:\\nodir\\x.txt"});
  EXPECT_EQ(run.err, "Path not found (error 76)\n");
  EXPECT_EQ(run.status, 1);
}

// A file-size limit the output outgrows is a full disk: the report, and no file cut short.
TEST_F(HostToolTest, AFileSizeLimitIsAFullDisk) {
  file_size_limit_ = 8;
  const ToolRun run = Run({"ver > c:\\ver.txt"});
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Disk full (error 61)\n");
  EXPECT_FALSE(std::filesystem::exists(root_ + "/ver.txt"));
}

TEST_F(HostToolTest, DriveMappedToAMissingFolderIsRefused) {
  env_.push_back("TALLYGAP_DRIVE_E=" + root_ + "/missing");
  const ToolRun run = Run({"ver"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  // Must come first: for an empty text, find gives npos and size() - 1 wraps round to the same
  // value, so the one-line check below would pass.
  ASSERT_FALSE(run.err.empty());
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}

// Sets a file's or folder's modification time to a local date and time.
void Touch(const std::string& path, int year, int month, int day, int hour, int minute) {
  tm local{};
  // The tm structure counts years from 1900 and months from 0, so March 2024 is stored as 124 and
  // 2.
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  // A negative value lets mktime work out whether daylight saving time applies on that date.
  local.tm_isdst = -1;
  // The first entry is the access time and the second the modification time.
  const timespec when[2] = {{mktime(&local), 0}, {mktime(&local), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), when, AT_SYMLINK_NOFOLLOW), 0);
}

// A small tree listed with /S in the long-name layout (".." shows its folder's time); the
// serial number and the free space are the disk's, so those lines are left out.
TEST_F(HostToolTest, DirListsASmallTree) {
  std::filesystem::create_directories(root_ + "/DATA/SUB");
  std::ofstream(root_ + "/DATA/A.TXT") << "hello";
  std::ofstream(root_ + "/DATA/SUB/Long name.dat") << std::string(1234, 'x');
  // Creating an entry updates the modification time of the folder that holds it, so times are set
  // only after the whole tree exists.
  Touch(root_ + "/DATA/A.TXT", 2024, 3, 5, 14, 7);
  Touch(root_ + "/DATA/SUB/Long name.dat", 1999, 12, 31, 0, 5);
  Touch(root_ + "/DATA/SUB", 2024, 3, 5, 9, 30);
  Touch(root_ + "/DATA", 2024, 3, 5, 12, 0);
  Touch(root_, 2023, 1, 2, 8, 15);
  const ToolRun run = Run({"DIR C:\\DATA /A /S"});
  std::istringstream lines(run.out);
  std::string listing;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("Serial Number") == std::string::npos &&
        line.find("bytes free") == std::string::npos) {
      // getline removes the line feed but keeps the carriage return, so adding "\n" restores the
      // line exactly.
      listing += line + "\n";
    }
  }
  // Times appear on a 12-hour clock: 14:07 becomes 2:07p and 0:05 becomes 12:05a. The ".." of DATA
  // carries the time set on the root.
  EXPECT_EQ(listing,
            "\r\n"
            " Volume in drive C has no label\r\n"
            "\r\n"
            " Directory of C:\\DATA\r\n"
            "\r\n"
            ".              <DIR>        03-05-24 12:00p .\r\n"
            "..             <DIR>        01-02-23  8:15a ..\r\n"
            "A        TXT             5  03-05-24  2:07p A.TXT\r\n"
            "SUB            <DIR>        03-05-24  9:30a SUB\r\n"
            "         1 file(s)              5 bytes\r\n"
            "\r\n"
            " Directory of C:\\DATA\\SUB\r\n"
            "\r\n"
            ".              <DIR>        03-05-24  9:30a .\r\n"
            "..             <DIR>        03-05-24 12:00p ..\r\n"
            "LONGNA~1 DAT         1,234  12-31-99 12:05a Long name.dat\r\n"
            "         1 file(s)          1,234 bytes\r\n"
            "\r\n"
            "Total files listed:\r\n"
            "         2 file(s)          1,239 bytes\r\n");
  // The five are "." and ".." in each of the two folders, plus SUB itself. The filter above
  // dropped this line along with the free space.
  EXPECT_NE(run.out.find("\r\n         5 dir(s) "), std::string::npos);
  EXPECT_EQ(run.err, "");
}

// The stand-in interpreter gets "/C" and the line as one word, and makes the file itself.
TEST_F(HostToolTest, StandInInterpreterReceivesEveryLine) {
  const std::string script =
      test_support::StandIn(root_ + "/command.sh", "printf '%s\\n' \"$@\" > " + root_ +
                                                       "/tempdir.tm~\necho 'File not found' >&2\n");
  env_.push_back("TALLYGAP_COMSPEC=" + script);
  const ToolRun run = Run({"dir", "c:\\*.txt", "/s", ">", "c:\\tempdir.tm~"});
  EXPECT_EQ(Get("tempdir.tm~"), "/C\ndir c:\\*.txt /s > c:\\tempdir.tm~\n");
  EXPECT_EQ(run.err, "File not found\n");
  EXPECT_EQ(run.status, 1);
}

// The status tells a command that did its work from one that reported an error; a wrong use
// of the tool itself is 2, with the usage on standard error.
TEST_F(HostToolTest, UsageVersionAndExitStatus) {
  struct Case {
    std::vector<std::string> words;
    int status;
    const char* out_start;
    const char* err_start;
  };
  const Case cases[] = {
      {{}, 2, "", "Usage: tallygap-host 'COMMAND LINE'\n"},
      {{"--help"}, 0, "Usage: tallygap-host 'COMMAND LINE'\n", ""},
      {{"-h"}, 0, "Usage: tallygap-host 'COMMAND LINE'\n", ""},
      {{"--version"}, 0, "tallygap-host " TALLYGAP_VERSION "\n", ""},
      {{"VER"}, 0, "\r\nWindows 95 compatible", ""},
      {{"DIR C:\\NOSUCH.TXT"}, 1, "\r\n Volume in drive C", "File not found\n"},
      {{"DIR Q:\\"}, 1, "", "Invalid drive specification\n"},
      {{"nosuchprogram"}, 1, "", "Bad command or file name\n"},
  };
  for (const Case& c : cases) {
    // An empty word list has no first element to read, so that case gets a fixed label.
    SCOPED_TRACE(c.words.empty() ? "(no words)" : c.words[0]);
    const ToolRun run = Run(c.words);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out.substr(0, std::string(c.out_start).size()), c.out_start);
    EXPECT_EQ(run.err.substr(0, std::string(c.err_start).size()), c.err_start);
    // An empty prefix matches any output, so cases that expect none need this stricter comparison.
    if (*c.out_start == '\0') {
      EXPECT_EQ(run.out, "");
    }
  }
}

// A terminal is shown the listing's code page 437 text in UTF-8 with plain line ends; a pipe
// gets the bytes the program reads.
TEST_F(HostToolTest, TerminalSeesUtf8AndPlainLineEnds) {
  std::filesystem::create_directories(root_ + "/DATA");
  std::ofstream(root_ + "/DATA/caf\xC3\xA9.txt") << "x";
  const ToolRun pipe = Run({"DIR C:\\DATA /B"});
  const ToolRun terminal = Run({"DIR C:\\DATA /B"}, true);
  // The é is the single byte 82 in code page 437 and the two bytes C3 A9 in UTF-8.
  EXPECT_EQ(pipe.out, "caf\x82.txt\r\n");
  EXPECT_EQ(terminal.out, "caf\xC3\xA9.txt\n");
  EXPECT_EQ(pipe.status, 0);
  EXPECT_EQ(terminal.status, 0);
}

}  // namespace
