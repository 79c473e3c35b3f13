// Runs of the built program that share one C: folder: at once, and while something else holds
// the drive's lock. Each must give its own tree's totals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/posix/unique_fd.h"
#include "support/child_process.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

// Starts the built program in the background on small temporary trees, with one host folder as C:
// for the runs of a test, and checks what they print and how they end. Start passes the drives
// through the environment and sends the streams into files, which Shows can read while the run
// goes on; Wait collects the ending. LockC takes the flock on C:'s folder in the test itself, so a
// run can be kept waiting as long as a test needs.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

using Started = std::unique_ptr<test_support::BackgroundChild>;

class SharedDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(tree_.Path("c"));
    fs::create_directories(tree_.Path("ra"));
    fs::create_directories(tree_.Path("rb"));
    tree_.Put("ra/x", std::string(100, 'x'));
    tree_.Put("rb/y", std::string(100000, 'y'));
  }

  /// One run of the program in Command Mode, its streams into files.
  Started Start(const std::string& drive_e, const std::string& name) {
    // A deque leaves its elements where they are when it grows at the end, so pointers to earlier
    // environments stay valid.
    environments_.push_back({"PATH=/usr/bin:/bin", "TZ=UTC", "TALLYGAP_DRIVE_C=" + tree_.Path("c"),
                             "TALLYGAP_DRIVE_E=" + tree_.Path(drive_e)});
    return std::make_unique<test_support::BackgroundChild>(
        test_support::ChildOptions{.argv = {TALLYGAP_BINARY_DIR "/tallygap", "E:\\", "/4096"},
                                   .environment = &environments_.back()},
        tree_.Path(name + ".out"), tree_.Path(name + ".err"));
  }

  // The status is the raw one from waitpid, so 0 means a normal exit with code 0. Wait is what
  // sets timed_out, so it has to come first.
  static int Wait(const Started& run) {
    const int status = run->Wait();
    EXPECT_FALSE(run->timed_out());
    return status;
  }

  /// Waits up to ten seconds for the text to appear in the file.
  static bool Shows(const std::string& path, const std::string& text) {
    for (int i = 0; i < 500; ++i) {
      if (FileText(path).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  /// Holds C:'s lock as another run would.
  host::UniqueFd LockC() {
    // The lock belongs to the open file description: a copy inherited by the started program would
    // keep C: locked after the test lets go. O_CLOEXEC prevents that.
    host::UniqueFd fd(open(tree_.Path("c").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    EXPECT_EQ(flock(fd.get(), LOCK_EX), 0);
    return fd;
  }

  test_support::TempTree tree_{"shared"};
  std::deque<std::vector<std::string>> environments_;  // kept while the runs last
};

// 100 bytes take one cluster of 4,096 and leave 3,996 unused, 97.6 percent.
const std::string kTotalsA =
    " All files                4,096            3,996      97.6        1 \n";
// 100,000 bytes take 25 clusters, 102,400 bytes, and leave 2,400 unused, 2.3 percent.
const std::string kTotalsB =
    " All files              102,400            2,400       2.3        1 \n";
const std::string kWaitLine = "Waiting for another TALLYGAP run on C: to finish...\n";

// The search begins before the final newline, so it finds the end of the line before; the result
// keeps its own newline. A single line comes back whole.
std::string LastLine(const std::string& text) {
  const std::size_t end = text.size() > 0 ? text.size() - 1 : 0;
  const std::size_t begin = text.rfind('\n', end > 0 ? end - 1 : 0);
  return begin == std::string::npos ? text : text.substr(begin + 1);
}

TEST_F(SharedDriveTest, RunsAtOnceEachGiveTheirOwnTotals) {
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    const Started a = Start("ra", "a");
    const Started b = Start("rb", "b");
    EXPECT_EQ(Wait(a), 0);
    EXPECT_EQ(Wait(b), 0);
    EXPECT_EQ(LastLine(FileText(a->out_file())), kTotalsA);
    EXPECT_EQ(LastLine(FileText(b->out_file())), kTotalsB);
    // Which run finds the lock taken depends on timing, so either may have printed the waiting
    // line.
    for (const Started* run : {&a, &b}) {
      const std::string err = FileText((*run)->err_file());
      EXPECT_TRUE(err.empty() || err == kWaitLine) << err;
    }
  }
  EXPECT_TRUE(fs::is_empty(tree_.Path("c")));
}

TEST_F(SharedDriveTest, ARunWaitsForTheDriveSaysSoOnceThenMeasures) {
  host::UniqueFd lock = LockC();
  const Started run = Start("ra", "a");
  ASSERT_TRUE(Shows(run->err_file(), kWaitLine));
  // Time for a run that ignored the lock to print something.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(FileText(run->out_file()), "");
  lock.reset();
  const int status = Wait(run);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(FileText(run->err_file()), kWaitLine);
  EXPECT_EQ(LastLine(FileText(run->out_file())), kTotalsA);
  EXPECT_TRUE(fs::is_empty(tree_.Path("c")));
}

TEST_F(SharedDriveTest, CtrlCWhileWaitingEndsTheRunCleanly) {
  host::UniqueFd lock = LockC();
  const Started run = Start("ra", "a");
  ASSERT_TRUE(Shows(run->err_file(), kWaitLine));
  // The waiting line has been seen, so the signal reaches a run that is held up by the lock.
  ASSERT_EQ(kill(run->pid(), SIGINT), 0);
  const int status = Wait(run);
  // Released only after the run has ended, so the run cannot have ended by getting the drive.
  lock.reset();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_EQ(FileText(run->out_file()), "");
  EXPECT_TRUE(fs::is_empty(tree_.Path("c")));
}

}  // namespace
