// Menu Mode end to end: the built program in a real terminal, a tmux pane of 80 x 25, driven by
// keys and read off the pane; C: is a temporary folder holding a small tree.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/expected_table.h"
#include "support/fat_image.h"
#include "support/temp_tree.h"
#include "support/tmux.h"

namespace {

using test_support::ExpectedRows;

namespace fs = std::filesystem;
using test_support::Tmux;

std::string TrimRight(std::string text) {
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

/// A process whose parent is `parent`, from /proc; 0 when there is none.
pid_t ChildOf(pid_t parent) {
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    long ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent) return static_cast<pid_t>(std::stol(name));
  }
  return 0;
}

class MenuModeTmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
    tmux_.SetSocket((root_ / "tmux").string());
    fs::create_directories(root_ / "c" / "sub");
    fs::create_directories(root_ / "d");
    Put(root_ / "c" / "a.txt", 100);
    Put(root_ / "c" / "sub" / "b.dat", 5000);
    Put(root_ / "c" / "sub" / "c.bin", 8192);
    tmux_.Command({"new-session", "-d", "-x", "80", "-y", "25", "-s", "e2e",
                   "env TERM=xterm-256color LC_ALL=C.UTF-8 TALLYGAP_DRIVE_C=" +
                       (root_ / "c").string() + " TALLYGAP_DRIVE_D=" + (root_ / "d").string() +
                       " SHELL=/bin/sh PS1=\"$ \" ENV= /bin/sh"});
    ASSERT_TRUE(AtPrompt()) << PaneText();
  }

  static void Put(const fs::path& path, std::size_t size) {
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
  }
  std::string Log() const { return tree_.Get("c/tallygap.log"); }
  std::string PaneText() { return tmux_.Screen(); }
  /// After the program has ended: the shell echoes what is typed, and the terminal is in its
  /// ordinary line mode again (no "-icanon", no "-echo" in stty's report).
  void ExpectTerminalRestored() {
    tmux_.Type("echo raw=$(stty -a|tr -s \" ;\" \"\\n\\n\"|grep -xc -e -icanon -e -echo)");
    ASSERT_TRUE(tmux_.WaitForRows([](const std::vector<std::string>& pane) {
      for (const std::string& row : pane) {
        if (row.rfind("raw=", 0) == 0) return true;
      }
      return false;
    })) << PaneText();
    const std::string pane = PaneText();
    EXPECT_NE(pane.find("\nraw=0\n"), std::string::npos) << pane;
    EXPECT_NE(pane.find("$ echo raw="), std::string::npos) << pane;  // the typing was echoed
  }
  /// Until a row holds the shell's prompt and nothing typed after it.
  bool AtPrompt() {
    return tmux_.WaitForRows([](const std::vector<std::string>& pane) {
      for (const std::string& row : pane) {
        if (row == "$") return true;
      }
      return false;
    });
  }

  const std::string binary_ = std::string(TALLYGAP_BINARY_DIR) + "/tallygap";
  test_support::TempTree tree_{"tmux"};
  const fs::path root_ = tree_.root();
  Tmux tmux_;
};

TEST_F(MenuModeTmuxTest, PickCEvaluateShellAndLeave) {
  tmux_.Type(binary_);
  ASSERT_TRUE(tmux_.WaitForText("Select drive:\\directory...  C:")) << PaneText();
  tmux_.Keys("Enter");
  // The size is drawn after the prompt: the row is read once it holds both.
  ASSERT_TRUE(tmux_.WaitForRows([](const std::vector<std::string>& rows) {
    return rows[15].find("Select cluster size ......") != std::string::npos &&
           rows[15].find(" bytes") != std::string::npos;
  })) << PaneText();
  const std::string size_row = tmux_.Rows()[15];
  ASSERT_GE(size_row.size(), 48u) << size_row;
  const long long cluster = std::stoll(size_row.substr(36, 6));
  const bool actual = size_row.find("(actual size)") != std::string::npos;
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitForText("<C> - change cluster")) << PaneText();

  // C:'s root holds the tree, the log's header (88 bytes) and the listing being written.
  const std::vector<std::string> expected = ExpectedRows({100, 5000, 8192, 88}, cluster);
  const auto table_drawn = [&](const std::vector<std::string>& shown) {
    return shown[19] == TrimRight(expected[0]) && shown[20] == TrimRight(expected[1]) &&
           shown[22] == TrimRight(expected[2]);
  };
  tmux_.WaitForRows(table_drawn);  // the rows are compared one by one below
  std::vector<std::string> rows = tmux_.Rows();
  EXPECT_EQ(rows[19], TrimRight(expected[0]));
  EXPECT_EQ(rows[20], TrimRight(expected[1]));
  EXPECT_EQ(rows[22], TrimRight(expected[2]));

  tmux_.Keys("F2");
  ASSERT_TRUE(tmux_.WaitForText("Type EXIT to return to TALLYGAP")) << PaneText();
  ASSERT_TRUE(AtPrompt()) << PaneText();  // the shell's own prompt, not the one before the run
  // The shell starts on a clear screen, the line at its top left: what the terminal showed
  // before the run is gone.
  rows = tmux_.Rows();
  EXPECT_EQ(rows[0], "Type EXIT to return to TALLYGAP") << PaneText();
  EXPECT_EQ(rows[1], "$") << PaneText();
  EXPECT_EQ(std::count(rows.begin(), rows.end(), std::string()), 23) << PaneText();
  tmux_.Type("exit");
  ASSERT_TRUE(tmux_.WaitForText("<C> - change cluster")) << PaneText();
  tmux_.WaitForRows(table_drawn);
  rows = tmux_.Rows();
  EXPECT_EQ(rows[19], TrimRight(expected[0]));
  EXPECT_EQ(rows[22], TrimRight(expected[2]));

  tmux_.Keys("Escape");
  ASSERT_TRUE(tmux_.WaitForText("NOTE: Results saved to file 'tallygap.log'")) << PaneText();
  ASSERT_TRUE(AtPrompt()) << PaneText();
  // The last screen stays in view on the normal screen.
  const std::string pane = PaneText();
  EXPECT_NE(pane.find(TrimRight(expected[2])), std::string::npos) << pane;
  EXPECT_FALSE(fs::exists(root_ / "c" / "tempdir.tm~"));

  const std::string log = Log();
  // The header, with the date and time of the run: digits where they stand.
  const std::string header =
      "                  TALLYGAP 2.2 ---- Log of Results\r\n"
      "Date: 99-99-9999\r\nTime: 99:99:99\r\n\r\n";
  ASSERT_GE(log.size(), header.size()) << log;
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (header[i] == '9') {
      EXPECT_TRUE(log[i] >= '0' && log[i] <= '9') << i << ": " << log;
    } else {
      ASSERT_EQ(log[i], header[i]) << i << ": " << log;
    }
  }
  std::string entry =
      "Drive:\\path\\directory ... C:\r\nCluster size (bytes) .... " + std::to_string(cluster) +
      (actual ? " (actual size)" : " ") + "\r\n\r\n" +
      " File Type      Bytes Allocated     Bytes Wasted   % Wasted     No. Files\r\n" +
      std::string(77, '-') + "\r\n" + expected[0] + "\r\n" + expected[1] + "\r\n" +
      std::string(77, '-') + "\r\n" + expected[2] + "\r\n\r\n";
  EXPECT_EQ(log.substr(header.size()), entry);

  ExpectTerminalRestored();
}

// A FAT image mapped as F: is in the drive list; its cluster size is the actual one.
TEST_F(MenuModeTmuxTest, PickAnImageDrive) {
  if (!test_support::FatToolsAvailable()) GTEST_SKIP() << "dosfstools and mtools are needed";
  test_support::FatImage image(16, 16384, 4, "PHOTOS");  // 2048-byte clusters
  image.MakeFolder("::/Holiday Pictures");
  image.Put("::/Holiday Pictures/IMG_0001.JPG", std::string(10000, 'p'));
  image.Put("::/Long name of a file.txt", std::string(300, 't'));
  tmux_.Type("TALLYGAP_DRIVE_F=" + image.path() + " " + binary_);
  ASSERT_TRUE(tmux_.WaitForText("Select drive:\\directory...  C:")) << tmux_.Screen();
  for (int i = 0; i < 3; ++i) tmux_.Keys("Right");
  ASSERT_TRUE(tmux_.WaitForText("Select drive:\\directory...  F:")) << tmux_.Screen();
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitForText("2048 bytes (actual size)")) << tmux_.Screen();
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitForText("<C> - change cluster")) << tmux_.Screen();
  const std::vector<std::string> expected = ExpectedRows({10000, 300}, 2048);
  const std::vector<std::string> rows = tmux_.Rows();
  EXPECT_EQ(rows[19], TrimRight(expected[0]));
  EXPECT_EQ(rows[20], TrimRight(expected[1]));
  EXPECT_EQ(rows[22], TrimRight(expected[2]));
  tmux_.Keys("Escape");
  ASSERT_TRUE(AtPrompt()) << tmux_.Screen();
  EXPECT_NE(Log().find("Drive:\\path\\directory ... F:\r\n"), std::string::npos) << Log();
}

TEST_F(MenuModeTmuxTest, SigtermInTheMiddleOfAScreenRestoresTheTerminal) {
  tmux_.Type(binary_);
  ASSERT_TRUE(tmux_.WaitForText("Select drive:\\directory...  C:")) << PaneText();
  const pid_t program = ChildOf(tmux_.PanePid());
  ASSERT_GT(program, 0) << "no child of the shell";
  ASSERT_EQ(kill(program, SIGTERM), 0);
  ASSERT_TRUE(AtPrompt()) << PaneText();
  ExpectTerminalRestored();
}

// The results screen's shell gets the terminal as its foreground: Ctrl-C reaches what it runs,
// not TALLYGAP. A SIGTERM to TALLYGAP ends the shell (which ignores it) and then the run.
TEST_F(MenuModeTmuxTest, ShellOfTheResultsScreenOwnsTheTerminalAndEndsWithTheRun) {
  tmux_.Type(binary_);
  ASSERT_TRUE(tmux_.WaitForText("Select drive:\\directory...  C:")) << PaneText();
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitForText("Select cluster size ......")) << PaneText();
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitForText("<C> - change cluster")) << PaneText();
  const pid_t program = ChildOf(tmux_.PanePid());
  ASSERT_GT(program, 0);
  tmux_.Keys("F2");
  ASSERT_TRUE(tmux_.WaitForText("Type EXIT to return to TALLYGAP")) << PaneText();
  ASSERT_TRUE(AtPrompt()) << PaneText();
  tmux_.Type("sleep 30; echo slept");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  tmux_.Keys("C-c");
  tmux_.Type("echo still=here");
  ASSERT_TRUE(tmux_.WaitForRows([](const std::vector<std::string>& pane) {
    for (const std::string& row : pane) {
      if (row == "still=here") return true;
    }
    return false;
  })) << PaneText();
  EXPECT_EQ(kill(program, 0), 0) << "Ctrl-C in the shell reached TALLYGAP";

  ASSERT_EQ(kill(program, SIGTERM), 0);
  bool ended = false;
  for (int i = 0; i < 500 && !ended; ++i) {  // 10 s: a loaded machine is slow to end a group
    ended = ChildOf(tmux_.PanePid()) == 0;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(ended) << "the run outlived SIGTERM\n" << PaneText();
  EXPECT_FALSE(fs::exists(root_ / "c" / "tempdir.tm~"));
  ExpectTerminalRestored();
}

}  // namespace

namespace {

// A results screen left open holds up no other run on C:, and what it then reads again (the C
// key evaluates the listing once more) is its own listing, though the other run wrote and
// deleted one under the same name meanwhile.
TEST_F(MenuModeTmuxTest, AnOpenResultsScreenLetsAnotherRunGoAndKeepsItsOwnListing) {
  tmux_.Type(binary_);
  ASSERT_TRUE(tmux_.WaitForText("Select drive:\\directory...  C:")) << tmux_.Screen();
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitForText("Select cluster size ......")) << tmux_.Screen();
  const long long cluster = std::stoll(tmux_.Rows()[15].substr(36, 6));
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitForText("<C> - change cluster")) << tmux_.Screen();
  const std::vector<std::string> expected = ExpectedRows({100, 5000, 8192, 88}, cluster);

  fs::create_directories(root_ / "e");
  Put(root_ / "e" / "other.bin", 123456);
  const std::string other = "env TALLYGAP_DRIVE_C=" + (root_ / "c").string() +
                            " TALLYGAP_DRIVE_E=" + (root_ / "e").string() + " timeout 20 " +
                            binary_ + " 'E:\\' /4096 > " + (root_ / "other.out").string() + " 2>&1";
  ASSERT_EQ(std::system(other.c_str()), 0) << "the other run was held up";
  const std::string other_text = tree_.Get("other.out");
  EXPECT_NE(other_text.find(TrimRight(ExpectedRows({123456}, 4096)[2])), std::string::npos)
      << other_text;

  tmux_.Keys("c");
  ASSERT_TRUE(tmux_.WaitForText("Select cluster size ......")) << tmux_.Screen();
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitForText("<C> - change cluster")) << tmux_.Screen();
  const std::vector<std::string> rows = tmux_.Rows();
  EXPECT_EQ(rows[19], TrimRight(expected[0])) << tmux_.Screen();
  EXPECT_EQ(rows[22], TrimRight(expected[2])) << tmux_.Screen();
  tmux_.Keys("Escape");
  ASSERT_TRUE(AtPrompt()) << tmux_.Screen();
  EXPECT_FALSE(fs::exists(root_ / "c" / "tempdir.tm~"));
}

}  // namespace

namespace {

// The listing removed from the shell of the results screen is gone for the run too: Esc then
// fails to delete it and C to read it again, each with its error 53 end.
TEST_F(MenuModeTmuxTest, AListingRemovedFromTheShellIsGoneForTheRun) {
  struct Case {
    const char* name;
    std::vector<const char*> keys;  // after the shell
    const char* end;
    const char* status;
  };
  const Case cases[] = {
      {"Esc", {"Escape"}, "TallyGap closed...", "status=0"},
      {"C", {"c", "Enter"}, "File not found... TallyGap closed.", "status=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tmux_.Type("clear; " + binary_);
    ASSERT_TRUE(tmux_.WaitForText("Select drive:\\directory...  C:")) << PaneText();
    tmux_.Keys("Enter");
    ASSERT_TRUE(tmux_.WaitForText("Select cluster size ......")) << PaneText();
    tmux_.Keys("Enter");
    ASSERT_TRUE(tmux_.WaitForText("<C> - change cluster")) << PaneText();
    tmux_.Keys("F2");
    ASSERT_TRUE(tmux_.WaitForText("Type EXIT to return to TALLYGAP")) << PaneText();
    ASSERT_TRUE(AtPrompt()) << PaneText();
    tmux_.Type("rm " + (root_ / "c" / "tempdir.tm~").string() + "; exit");
    ASSERT_TRUE(tmux_.WaitForText("<C> - change cluster")) << PaneText();
    for (const char* key : c.keys) tmux_.Keys(key);
    ASSERT_TRUE(AtPrompt()) << PaneText();
    EXPECT_TRUE(tmux_.WaitForText(c.end)) << PaneText();
    tmux_.Type("echo status=$?");
    EXPECT_TRUE(tmux_.WaitForText(c.status)) << PaneText();
  }
}

}  // namespace

namespace {

// A run that must wait for C: says so on the bottom row and puts the row back afterwards.
TEST_F(MenuModeTmuxTest, WaitingForTheDriveIsShownWithoutBreakingTheScreen) {
  tmux_.Type(binary_);
  ASSERT_TRUE(tmux_.WaitForText("Select drive:\\directory...  C:")) << tmux_.Screen();
  const std::string bottom = tmux_.Rows()[24];
  const int lock = open((root_ / "c").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitForRows([](const std::vector<std::string>& pane) {
    return pane[24].rfind("Waiting for another TALLYGAP run on C: to finish...", 0) == 0;
  })) << tmux_.Screen();
  EXPECT_NE(tmux_.Screen().find("Select drive:\\directory...  C:"), std::string::npos);
  close(lock);
  ASSERT_TRUE(tmux_.WaitForText("Select cluster size ......")) << tmux_.Screen();
  EXPECT_EQ(tmux_.Rows()[24], bottom);
  tmux_.Keys("Escape");
  ASSERT_TRUE(AtPrompt()) << tmux_.Screen();
}

}  // namespace

namespace {

// A terminal whose character set has no "≤" shows "<=" in the results legend.
TEST_F(MenuModeTmuxTest, LegendWithoutUnicodeSaysAtMostOneCluster) {
  tmux_.Type("LC_ALL=C " + binary_);
  ASSERT_TRUE(tmux_.WaitForText("Select drive:\\directory...  C:")) << tmux_.Screen();
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitForText("Select cluster size ......")) << tmux_.Screen();
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitForText("<C> - change cluster")) << tmux_.Screen();
  EXPECT_EQ(tmux_.Rows()[12],
            "(Def. of terms in results: Short files <= 1 cluster; Long files > 1 cluster)");
  tmux_.Keys("Escape");
  ASSERT_TRUE(AtPrompt()) << tmux_.Screen();
}

}  // namespace

namespace {

// A link planted in place of the log is replaced by the log, never written through.
TEST_F(MenuModeTmuxTest, LinkPlantedAtTheLogIsNeverWrittenThrough) {
  const fs::path victim = root_ / "victim";
  std::ofstream(victim) << "precious";
  fs::create_symlink(victim, root_ / "c" / "tallygap.log");
  tmux_.Type(binary_);
  ASSERT_TRUE(tmux_.WaitForText("Select drive:\\directory...  C:")) << tmux_.Screen();
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitForText("Select cluster size ......")) << tmux_.Screen();
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitForText("<C> - change cluster")) << tmux_.Screen();
  tmux_.Keys("Escape");
  ASSERT_TRUE(AtPrompt()) << tmux_.Screen();
  EXPECT_EQ(tree_.Get("victim"), "precious");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root_ / "c" / "tallygap.log")));
  EXPECT_NE(Log().find("Drive:\\path\\directory ... C:"), std::string::npos) << Log();
}

}  // namespace

namespace {

// A file-size limit that the listing outgrows is a full C:: the run ends with the message,
// the terminal restored and no scratch file left.
TEST_F(MenuModeTmuxTest, AFileSizeLimitIsAFullDisk) {
  for (int i = 0; i < 150; ++i) Put(root_ / "c" / ("file" + std::to_string(i) + ".txt"), 10);
  // A small environment, so that SET's output stays within the limit and the listing is
  // what outgrows it (2,048 bytes: the shell counts blocks of 512).
  tmux_.Type(
      "ulimit -S -f 4; env -i PATH=\"$PATH\" TERM=\"$TERM\" LC_ALL=C.UTF-8 TALLYGAP_DRIVE_C=" +
      (root_ / "c").string() + " " + binary_ + "; echo status=$?");
  ASSERT_TRUE(tmux_.WaitForText("Select drive:\\directory...  C:")) << PaneText();
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitForText("Select cluster size ......")) << PaneText();
  tmux_.Keys("Enter");
  // The row the shell prints once the run is over (the typed command holds "status=" too).
  ASSERT_TRUE(tmux_.WaitForRows([](const std::vector<std::string>& rows) {
    return std::any_of(rows.begin(), rows.end(),
                       [](const std::string& row) { return row.starts_with("status="); });
  })) << PaneText();
  const std::string pane = PaneText();
  EXPECT_NE(pane.find("\nDisk full (error 61): drive C: has no room left\nstatus=2\n"),
            std::string::npos)
      << pane;
  EXPECT_EQ(tmux_.Format("#{alternate_on}#{cursor_flag}"), "01");
  for (const char* name : {"~tmp.tmp", "tmp.tm~", "tempdir.tm~", "tempchk.tm~"})
    EXPECT_FALSE(fs::exists(root_ / "c" / name)) << name;
  ExpectTerminalRestored();
}

}  // namespace

namespace {

// C:'s folder moved away while the results screen waits: C and Enter end the run with one line
// that names the folder, and the listing does not stay behind in the folder's new place.
TEST_F(MenuModeTmuxTest, DriveCMovedAwayAtTheResultsScreenIsNamed) {
  tmux_.Type(binary_ + "; echo status=$?");
  ASSERT_TRUE(tmux_.WaitForText("Select drive:\\directory...  C:")) << PaneText();
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitForText("Select cluster size ......")) << PaneText();
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitForText("<C> - change cluster")) << PaneText();
  fs::rename(root_ / "c", root_ / "moved");
  tmux_.Keys("c");
  ASSERT_TRUE(tmux_.WaitForText("<arrow keys> - select")) << PaneText();
  tmux_.Keys("Enter");
  // The row the shell prints once the run is over (the typed command holds "status=" too).
  ASSERT_TRUE(tmux_.WaitForRows([](const std::vector<std::string>& rows) {
    return std::any_of(rows.begin(), rows.end(),
                       [](const std::string& row) { return row.starts_with("status="); });
  })) << PaneText();
  // Lines the terminal wrapped, joined.
  const std::string pane = tmux_.Command({"capture-pane", "-p", "-J"});
  EXPECT_NE(pane.find("\nDrive C: has no folder any more: " + (root_ / "c").string() +
                      " was moved or removed while TALLYGAP ran (c:\\tallygap.log cannot be "
                      "written)\nstatus=1\n"),
            std::string::npos)
      << pane;
  for (const char* name : {"~tmp.tmp", "tmp.tm~", "tempdir.tm~", "tempchk.tm~"})
    EXPECT_FALSE(fs::exists(root_ / "moved" / name)) << name;
  ExpectTerminalRestored();
}

}  // namespace

namespace {

// A folder where the log should go: Menu Mode goes on without a log, as when the log cannot
// be made. F2 offers the shell only, even with a viewer asked for, and Esc shows no note.
TEST_F(MenuModeTmuxTest, AFolderInPlaceOfTheLogMeansNoLog) {
  fs::create_directory(root_ / "c" / "tallygap.log");
  tmux_.Type(binary_ + " /V; echo status=$?");
  ASSERT_TRUE(tmux_.WaitForText("Select drive:\\directory...  C:")) << PaneText();
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitForText("Select cluster size ......")) << PaneText();
  tmux_.Keys("Enter");
  ASSERT_TRUE(tmux_.WaitForText("<C> - change cluster")) << PaneText();
  EXPECT_EQ(tmux_.Rows()[24],
            " <C> - change cluster    <D> - change drive    <Esc> - exit    <F2> - DOS Shell");
  tmux_.Keys("Escape");
  ASSERT_TRUE(tmux_.WaitForRows([](const std::vector<std::string>& rows) {
    return std::any_of(rows.begin(), rows.end(),
                       [](const std::string& row) { return row == "status=0"; });
  })) << PaneText();
  EXPECT_EQ(PaneText().find("NOTE: Results saved"), std::string::npos) << PaneText();
  EXPECT_TRUE(fs::is_directory(root_ / "c" / "tallygap.log"));
  EXPECT_TRUE(fs::is_empty(root_ / "c" / "tallygap.log"));
}

}  // namespace

namespace {

// On a terminal of 80 x 24 that grows when asked, Menu Mode asks for the row it lacks, runs
// on 25 and gives the row back at its end, the last screen in view; where the terminal does
// not grow, the refusal says what is missing.
TEST_F(MenuModeTmuxTest, ATerminalOf24RowsIsAskedForOneMore) {
  {
    test_support::SizeRequestsHonoured terminal(tmux_, (root_ / "pane").string());
    tmux_.Command(terminal.PipeCommand());
    tmux_.Command({"resize-window", "-x", "80", "-y", "24"});
    ASSERT_TRUE(Tmux::WaitUntil([&] { return tmux_.TerminalSize() == "24 80"; }));
    tmux_.Type("clear; " + binary_ + "; echo status=$?");
    ASSERT_TRUE(tmux_.WaitForText("Select drive:\\directory...  C:")) << PaneText();
    EXPECT_EQ(tmux_.Format("#{window_height}"), "25");
    tmux_.Keys("Enter");
    ASSERT_TRUE(tmux_.WaitForText("Select cluster size ......")) << PaneText();
    tmux_.Keys("Enter");
    ASSERT_TRUE(tmux_.WaitForRows([](const std::vector<std::string>& rows) {
      return rows[24].find("<C> - change cluster") != std::string::npos;
    })) << PaneText();
    tmux_.Keys("Escape");
    ASSERT_TRUE(tmux_.WaitForText("status=0")) << PaneText();
    EXPECT_TRUE(Tmux::WaitUntil([&] { return tmux_.Format("#{window_height}") == "24"; }));
    EXPECT_NE(PaneText().find("NOTE: Results saved to file 'tallygap.log'"), std::string::npos)
        << PaneText();
    EXPECT_EQ(terminal.Requests(), (std::vector<std::string>{"80 x 25", "80 x 24"}));
  }
  tmux_.Command({"pipe-pane"});  // the pane's output no longer copied
  // tmux gives the pane's terminal its size a moment after the window's.
  ASSERT_TRUE(Tmux::WaitUntil([&] { return tmux_.TerminalSize() == "24 80"; }))
      << tmux_.TerminalSize();
  tmux_.Type("clear; " + binary_ + "; echo status=$?");
  ASSERT_TRUE(tmux_.WaitForText("status=1")) << PaneText();
  EXPECT_NE(tmux_.Command({"capture-pane", "-p", "-J"})
                .find("TALLYGAP needs a terminal of at least 80 x 25 (this one is 80 x 24): make "
                      "the window 1 row taller, or open one of that size (xterm -geometry "
                      "80x25).\nstatus=1\n"),
            std::string::npos)
      << PaneText();
  ExpectTerminalRestored();
}

}  // namespace
