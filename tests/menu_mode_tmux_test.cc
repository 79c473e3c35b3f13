// Menu Mode end to end: the built program in a real terminal, a tmux pane of 80 x 25, driven by
// keys and read off the pane; C: is a temporary folder holding a small tree.
#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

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

#include "support/temp_tree.h"
#include "support/tmux.h"

namespace {

namespace fs = std::filesystem;
using test_support::Tmux;

std::string WithSeparators(long long value) {
  const std::string digits = std::to_string(value);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

std::string RightAligned(const std::string& text, std::size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

std::string Percent(long long wasted, long long allocated) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", allocated == 0 ? 0.0 : 100.0 * double(wasted) / double(allocated));
  return text;
}

struct Category {
  long long allocated = 0, wasted = 0, count = 0;
};

std::string TableRow(const std::string& label, const Category& c) {
  return label + "     " + RightAligned(WithSeparators(c.allocated), 13) + "    " +
         RightAligned(WithSeparators(c.wasted), 13) + "     " +
         RightAligned(Percent(c.wasted, c.allocated), 5) + "       " + " " +
         std::to_string(c.count) + " ";
}

std::string TrimRight(std::string text) {
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

/// The three table rows for files of these sizes at a cluster size.
std::vector<std::string> ExpectedRows(const std::vector<long long>& sizes, long long cluster) {
  Category short_files, long_files, all;
  for (long long size : sizes) {
    if (size <= 0) continue;
    long long clusters = (size + cluster - 1) / cluster;
    Category& c = clusters == 1 ? short_files : long_files;
    c.allocated += clusters * cluster;
    c.wasted += clusters * cluster - size;
    c.count += 1;
  }
  all = {short_files.allocated + long_files.allocated, short_files.wasted + long_files.wasted,
         short_files.count + long_files.count};
  return {TableRow(" Short files ", short_files), TableRow(" Long files  ", long_files),
          TableRow(" All files   ", all)};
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
  std::string Log() const {
    std::ifstream file(root_ / "c" / "tallygap.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }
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
  std::string entry = "Drive:\\path\\directory ... C:\r\nCluster size (bytes) .... " +
                      std::to_string(cluster) + (actual ? " (actual size)" : " ") + "\r\n\r\n" +
                      " File Type      Bytes Allocated     Bytes Wasted   % Wasted     No. Files\r\n" +
                      std::string(77, '-') + "\r\n" + expected[0] + "\r\n" + expected[1] +
                      "\r\n" + std::string(77, '-') + "\r\n" + expected[2] + "\r\n\r\n";
  EXPECT_EQ(log.substr(header.size()), entry);

  ExpectTerminalRestored();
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
  for (int i = 0; i < 100 && !ended; ++i) {
    ended = ChildOf(tmux_.PanePid()) == 0;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(ended) << "the run outlived SIGTERM\n" << PaneText();
  EXPECT_FALSE(fs::exists(root_ / "c" / "tempdir.tm~"));
  ExpectTerminalRestored();
}

}  // namespace
