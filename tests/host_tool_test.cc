// End-to-end runs of build/tallygap-host against temporary trees, its environment set for
// each run.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace {

struct ToolRun {
  std::string out;
  std::string err;
  int status = -1;
};

std::string ReadAll(int fd) {
  std::string bytes;
  char chunk[4096];
  ssize_t got;
  while ((got = read(fd, chunk, sizeof chunk)) > 0) {
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  return bytes;
}

class HostToolTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tallygap-tool-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    env_ = {"TALLYGAP_DRIVE_C=" + root_};
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // The tool with the words given, the test's TALLYGAP_ variables in place of any inherited.
  ToolRun Run(const std::vector<std::string>& words) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (std::string_view(*entry).rfind("TALLYGAP_", 0) != 0) environment.emplace_back(*entry);
    }
    environment.insert(environment.end(), env_.begin(), env_.end());
    std::vector<std::string> argv = {TALLYGAP_BINARY_DIR "/tallygap-host"};
    argv.insert(argv.end(), words.begin(), words.end());
    std::vector<char*> argv_pointers;
    std::vector<char*> env_pointers;
    for (std::string& word : argv) argv_pointers.push_back(word.data());
    for (std::string& entry : environment) env_pointers.push_back(entry.data());
    argv_pointers.push_back(nullptr);
    env_pointers.push_back(nullptr);
    int out[2];
    int err[2];
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(out[1], 1);
      dup2(err[1], 2);
      const int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
      execve(argv_pointers[0], argv_pointers.data(), env_pointers.data());
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    ToolRun run;
    run.out = ReadAll(out[0]);  // outputs here are small enough for the pipes
    run.err = ReadAll(err[0]);
    close(out[0]);
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }
  std::string Get(const std::string& name) {
    std::ifstream in(root_ + "/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  std::string root_;
  std::vector<std::string> env_;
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
  run = Run({"ver > c:\\~tmp.tmp"});
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(Get("~tmp.tmp"), "\r\nMS-DOS Version 6.22\r\n\r\n");
}

TEST_F(HostToolTest, SetListsTheEnvironmentTheToolWasGiven) {
  env_.push_back("DIRCMD=/O /V");
  const ToolRun run = Run({"set"});
  EXPECT_NE(run.out.find("\r\nDIRCMD=/O /V\r\n"), std::string::npos);
  EXPECT_NE(run.out.find("\r\nTALLYGAP_DRIVE_C=" + root_ + "\r\n"), std::string::npos);
}

TEST_F(HostToolTest, ChkdskReportsTheAllocationUnitOfTheDrivesFileSystem) {
  struct statvfs vfs {};
  ASSERT_EQ(statvfs(root_.c_str(), &vfs), 0);
  std::string unit = std::to_string(vfs.f_frsize);
  if (unit.size() > 3) unit.insert(unit.size() - 3, ",");
  const ToolRun run = Run({"CHKDSK", "C:", "/F"});
  const std::size_t at = run.out.find(" bytes in each allocation unit\r\n");
  ASSERT_NE(at, std::string::npos) << run.out;
  const std::size_t begin = run.out.rfind('\n', at) + 1;
  const std::string figure = run.out.substr(begin, at - begin);
  EXPECT_EQ(figure.substr(figure.find_first_not_of(' ')), unit);
  EXPECT_EQ(run.err, "");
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
    std::ofstream(root_ + "/OLD.TXT") << "old";
    const ToolRun run = Run({c.line});
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Get("OLD.TXT"), "");
  }
  const ToolRun run = Run({"ver > c:\\nodir\\x.txt"});
  EXPECT_EQ(run.err, "Path not found (error 76)\n");
  EXPECT_EQ(run.status, 1);
}

TEST_F(HostToolTest, DriveMappedToAMissingFolderIsRefused) {
  env_.push_back("TALLYGAP_DRIVE_E=" + root_ + "/missing");
  const ToolRun run = Run({"ver"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  ASSERT_FALSE(run.err.empty());
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}

// The stand-in interpreter gets "/C" and the line as one word, and makes the file itself.
TEST_F(HostToolTest, StandInInterpreterReceivesEveryLine) {
  const std::string script = root_ + "/command.sh";
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > " << root_
                        << "/tempdir.tm~\necho 'File not found' >&2\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  env_.push_back("TALLYGAP_COMSPEC=" + script);
  const ToolRun run = Run({"dir", "c:\\*.txt", "/s", ">", "c:\\tempdir.tm~"});
  EXPECT_EQ(Get("tempdir.tm~"), "/C\ndir c:\\*.txt /s > c:\\tempdir.tm~\n");
  EXPECT_EQ(run.err, "File not found\n");
  EXPECT_EQ(run.status, 0);
}

}  // namespace
