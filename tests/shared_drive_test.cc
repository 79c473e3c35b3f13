// Runs of the built program that share one C: folder: at once, and while something else holds
// the drive's lock. Each must give its own tree's totals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

/// One run of the program in Command Mode, its streams into files.
struct Started {
  pid_t pid = -1;
  std::string out;
  std::string err;
};

class SharedDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(tree_.Path("c"));
    fs::create_directories(tree_.Path("ra"));
    fs::create_directories(tree_.Path("rb"));
    tree_.Put("ra/x", std::string(100, 'x'));
    tree_.Put("rb/y", std::string(100000, 'y'));
  }

  Started Start(const std::string& drive_e, const std::string& name) {
    Started run{-1, tree_.Path(name + ".out"), tree_.Path(name + ".err")};
    const std::string program = TALLYGAP_BINARY_DIR "/tallygap";
    const std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TZ=UTC",
                                          "TALLYGAP_DRIVE_C=" + tree_.Path("c"),
                                          "TALLYGAP_DRIVE_E=" + tree_.Path(drive_e)};
    run.pid = fork();
    if (run.pid == 0) {
      dup2(open(run.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
      dup2(open(run.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
      std::vector<char*> envp;
      for (const std::string& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
      envp.push_back(nullptr);
      char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("E:\\"),
                      const_cast<char*>("/4096"), nullptr};
      execve(program.c_str(), argv, envp.data());
      _exit(127);
    }
    return run;
  }

  static int Wait(const Started& run) {
    int status = 0;
    waitpid(run.pid, &status, 0);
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
  int LockC() {
    const int fd = open(tree_.Path("c").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_EQ(flock(fd, LOCK_EX), 0);
    return fd;
  }

  test_support::TempTree tree_{"shared"};
};

const std::string kTotalsA =
    " All files                4,096            3,996      97.6        1 \n";
const std::string kTotalsB =
    " All files              102,400            2,400       2.3        1 \n";
const std::string kWaitLine = "Waiting for another TALLYGAP run on C: to finish...\n";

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
    EXPECT_EQ(LastLine(FileText(a.out)), kTotalsA);
    EXPECT_EQ(LastLine(FileText(b.out)), kTotalsB);
    for (const Started* run : {&a, &b}) {
      const std::string err = FileText(run->err);
      EXPECT_TRUE(err.empty() || err == kWaitLine) << err;
    }
  }
  EXPECT_TRUE(fs::is_empty(tree_.Path("c")));
}

TEST_F(SharedDriveTest, ARunWaitsForTheDriveSaysSoOnceThenMeasures) {
  const int lock = LockC();
  const Started run = Start("ra", "a");
  ASSERT_TRUE(Shows(run.err, kWaitLine));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(FileText(run.out), "");
  close(lock);
  const int status = Wait(run);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(FileText(run.err), kWaitLine);
  EXPECT_EQ(LastLine(FileText(run.out)), kTotalsA);
  EXPECT_TRUE(fs::is_empty(tree_.Path("c")));
}

TEST_F(SharedDriveTest, CtrlCWhileWaitingEndsTheRunCleanly) {
  const int lock = LockC();
  const Started run = Start("ra", "a");
  ASSERT_TRUE(Shows(run.err, kWaitLine));
  ASSERT_EQ(kill(run.pid, SIGINT), 0);
  const int status = Wait(run);
  close(lock);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_EQ(FileText(run.out), "");
  EXPECT_TRUE(fs::is_empty(tree_.Path("c")));
}

}  // namespace
