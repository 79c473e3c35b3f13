// The built program in Command Mode on trees made to mislead it: links of every kind, special
// files, names no DOS could hold, files that change while they are listed, and hostile
// settings of C: and of the environment. Each run gives the totals its files' sizes make, or
// a plain refusal, and leaves C: as it found it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/expected_table.h"
#include "support/stand_in.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using test_support::ExpectedRows;

struct Outcome {
  int status = -1;  // exit status; 128 + the signal when a signal ended it
  std::string out;
  std::string err;
};

class HostileTreesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(tree_.Path("c"));
    fs::create_directories(tree_.Path("e"));
    fs::create_directories(tree_.Path("outside"));
  }

  void Put(const std::string& relative, std::size_t size) {
    fs::create_directories(fs::path(tree_.Path(relative)).parent_path());
    tree_.Put(relative, std::string(size, 'x'));
  }
  std::string E(const std::string& relative) const { return tree_.Path("e/" + relative); }

  /// Runs the program with `args`; `env` adds to (or, with the same name, replaces) the
  /// variables of the run; `file_limit` >= 0 caps the size of every file it writes.
  Outcome Run(const std::vector<std::string>& args,
              const std::map<std::string, std::string>& env = {}, long file_limit = -1) {
    std::map<std::string, std::string> variables = {{"PATH", "/usr/bin:/bin"},
                                                    {"TZ", "UTC"},
                                                    {"TALLYGAP_DRIVE_C", tree_.Path("c")},
                                                    {"TALLYGAP_DRIVE_E", tree_.Path("e")}};
    for (const auto& [name, value] : env) variables[name] = value;
    std::vector<std::string> entries;
    for (const auto& [name, value] : variables) entries.push_back(name + "=" + value);
    std::vector<std::string> argv = {TALLYGAP_BINARY_DIR "/tallygap"};
    argv.insert(argv.end(), args.begin(), args.end());
    // A run that hangs on a pipe ends the test instead of holding it.
    const test_support::ChildResult run = test_support::RunChild(
        {.argv = argv, .environment = &entries, .file_size_limit = file_limit});
    EXPECT_FALSE(run.timed_out);
    return {run.signal != 0 ? 128 + run.signal : run.status, run.out, run.err};
  }

  /// Runs tallygap-host on one command line, with the drives of Run.
  Outcome RunHostTool(const std::string& line, const std::map<std::string, std::string>& env) {
    std::vector<std::string> entries = {"PATH=/usr/bin:/bin", "TZ=UTC",
                                        "TALLYGAP_DRIVE_C=" + tree_.Path("c"),
                                        "TALLYGAP_DRIVE_E=" + tree_.Path("e")};
    for (const auto& [name, value] : env) entries.push_back(name + "=" + value);
    const test_support::ChildResult run = test_support::RunChild(
        {.argv = {TALLYGAP_BINARY_DIR "/tallygap-host", line}, .environment = &entries});
    EXPECT_FALSE(run.timed_out);
    return {run.signal != 0 ? 128 + run.signal : run.status, run.out, run.err};
  }

  /// The table's three rows as Command Mode prints them.
  static std::string Table(const std::vector<long long>& sizes, long long cluster = 4096) {
    const std::vector<std::string> rows = ExpectedRows(sizes, cluster);
    const std::string rule = std::string(77, '-') + "\n";
    return rows[0] + "\n" + rows[1] + "\n" + rule + rows[2] + "\n";
  }

  static bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
  }

  bool CEmpty() const { return fs::is_empty(tree_.Path("c")); }

  test_support::TempTree tree_{"hostile"};
};

// Links count as what they point to when that is a file; a link to a folder is not entered;
// dangling links, loops, pipes, sockets and devices are files of 0 bytes and are never
// opened; names with control bytes, line ends and invalid UTF-8 count like any other.
TEST_F(HostileTreesTest, TreesOfLinksSpecialFilesAndStrangeNames) {
  Put("e/a.txt", 100);
  Put("e/sub/f.dat", 300);
  Put("outside/big.bin", 5000);
  fs::create_directories(tree_.Path("outside/deep"));
  Put("outside/deep/never.bin", 7000);
  ASSERT_EQ(symlink("a.txt", E("tofile").c_str()), 0);
  ASSERT_EQ(symlink("../outside/big.bin", E("toout").c_str()), 0);
  ASSERT_EQ(symlink("sub", E("tofolder").c_str()), 0);
  ASSERT_EQ(symlink("../outside", E("toouter").c_str()), 0);
  ASSERT_EQ(symlink("nothing-here", E("dangling").c_str()), 0);
  ASSERT_EQ(symlink("loopb", E("loopa").c_str()), 0);
  ASSERT_EQ(symlink("loopa", E("loopb").c_str()), 0);
  ASSERT_EQ(symlink(".", E("sub/self").c_str()), 0);
  ASSERT_EQ(mkfifo(E("pipe").c_str(), 0600), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string sock_path = E("sock");
  ASSERT_LT(sock_path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, sock_path.c_str(), sock_path.size() + 1);
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  if (geteuid() == 0) {
    ASSERT_EQ(mknod(E("device").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
  }
  Put("e/esc\x1b[2Jname", 10);
  Put("e/bell\x07\x7f.txt", 20);
  Put("e/line\nbreak", 30);
  Put("e/bad\xff\xfe.txt", 40);
  Put("e/sub/\xc3\x28mixed", 4097);

  struct Case {
    const char* target;
    std::vector<long long> sizes;
  };
  const Case cases[] = {
      {"E:\\", {100, 300, 100, 5000, 10, 20, 30, 40, 4097}},
      {"E:\\SUB", {300, 4097}},
      {"E:\\TOFILE", {100}},  // a link named as the target is the file it points to
      {"E:\\TOOUT", {5000}},
      {"E:\\TOFOLDER", {300, 4097}},  // a link to a folder, named, is followed as Wine does
      {"E:\\DANGLING", {}},
      {"E:\\LOOPA", {}},
      {"E:\\PIPE", {}},
      {"E:\\SOCK", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const Outcome run = Run({c.target, "/4096"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(EndsWith(run.out, Table(c.sizes))) << run.out;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(CEmpty());
  }
  close(sock);
}

// Files that grow, shrink, appear and vanish while the tree is listed: the run ends in an
// ordinary way with a table that counts every file that stayed, and at most the others.
TEST_F(HostileTreesTest, FilesChangingDuringTheWalk) {
  for (int i = 0; i < 200; ++i) Put("e/d" + std::to_string(i % 20) + "/s" + std::to_string(i), 10);
  std::atomic<bool> stop = false;
  std::thread churn([&] {
    for (std::size_t n = 0; !stop; ++n) {
      const std::string grow = E("d" + std::to_string(n % 20) + "/grow");
      tree_.Put("e/d" + std::to_string(n % 20) + "/grow", std::string((n % 3) * 5000, 'g'));
      fs::remove(E("d" + std::to_string((n + 7) % 20) + "/grow"));
      const std::string moved = grow + ".moved";
      std::error_code ignored;
      fs::rename(grow, moved, ignored);
      fs::rename(moved, grow, ignored);
    }
  });
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    const Outcome run = Run({"E:\\", "/4096"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string all = " All files   ";
    const std::size_t at = run.out.rfind(all);
    ASSERT_NE(at, std::string::npos) << run.out;
    const long count = std::stol(run.out.substr(run.out.rfind(' ', run.out.size() - 3)));
    EXPECT_GE(count, 200);
    EXPECT_LE(count, 220);
  }
  stop = true;
  churn.join();
  EXPECT_TRUE(CEmpty());
}

// Folders renamed, moved away and swapped for links to a folder outside the drive while the
// walk runs, on one thread and on several: no run crashes or hangs, nothing outside the drive
// is listed or counted, and every file counted is one of the tree's.
TEST_F(HostileTreesTest, FoldersSwappedForOutsideLinksDuringTheWalk) {
  constexpr int kFolders = 60;
  constexpr int kFilesPerFolder = 100;
  for (int d = 0; d < kFolders; ++d) {
    for (int f = 0; f < kFilesPerFolder; ++f) {
      const std::string folder = "e/d" + std::to_string(d) + (f % 2 == 0 ? "" : "/s");
      Put(folder + "/f" + std::to_string(f), 10);
    }
  }
  for (int f = 0; f < 50; ++f) Put("outside/o" + std::to_string(f), 77777);
  std::atomic<bool> stop = false;
  std::thread churn([&] {
    for (std::size_t n = 0; !stop; ++n) {
      const std::string folder = E("d" + std::to_string(n % kFolders));
      const std::string inner = E("d" + std::to_string((n * 7 + 3) % kFolders) + "/s");
      std::error_code ignored;
      fs::rename(folder, folder + ".away", ignored);
      fs::create_directory_symlink("../outside", folder, ignored);
      fs::rename(inner, inner + ".away", ignored);
      fs::create_directory_symlink("../../outside", inner, ignored);
      std::this_thread::yield();
      fs::remove(inner, ignored);
      fs::rename(inner + ".away", inner, ignored);
      fs::remove(folder, ignored);
      fs::rename(folder + ".away", folder, ignored);
    }
  });
  for (const char* threads : {"1", "4"}) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(std::string(threads) + " threads, round " + std::to_string(round));
      const std::map<std::string, std::string> env = {{"TALLYGAP_THREADS", threads}};
      const Outcome table = Run({"E:\\", "/4096"}, env);
      ASSERT_TRUE(table.status == 0 || table.status == 1) << table.status << table.err;
      const std::size_t all = table.out.rfind(" All files ");
      ASSERT_NE(all, std::string::npos) << table.out;
      std::istringstream row(table.out.substr(all + 11));
      std::string allocated, wasted, percent;
      long count = -1;
      row >> allocated >> wasted >> percent >> count;
      std::erase(allocated, ',');
      EXPECT_LE(count, kFolders * kFilesPerFolder);
      EXPECT_EQ(std::stoll(allocated), count * 4096LL);  // each of the tree's files is one cluster

      const Outcome listing = RunHostTool("DIR E:\\ /S /A", env);
      EXPECT_TRUE(listing.status == 0 || listing.status == 1) << listing.status << listing.err;
      EXPECT_EQ(listing.out.find("77,777"), std::string::npos);
      EXPECT_EQ(listing.err.find("terminate"), std::string::npos) << listing.err;
    }
  }
  stop = true;
  churn.join();
  EXPECT_TRUE(CEmpty());
}

// Settings of the run that try to turn a message into control sequences or to leave files
// behind in C: get a plain one-line answer.
TEST_F(HostileTreesTest, HostileSettingsAreRefusedPlainly) {
  for (int i = 0; i < 40; ++i) Put("e/file" + std::to_string(i) + ".txt", 100);
  const std::string long_value = "/" + std::string(5000, 'v');
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    long file_limit;
    int status;
    std::string err;      // the whole of standard error
    std::string out_end;  // how standard output ends
  };
  const Case cases[] = {
      {"control sequence in a drive",
       {{"TALLYGAP_DRIVE_E",
         "/x\x1b[2J\x9b"
         "2J"}},
       -1,
       1,
       "TALLYGAP_DRIVE_E names a folder that does not exist: /x?[2J?2J\n",
       ""},
      {"very long drive",
       {{"TALLYGAP_DRIVE_E", long_value}},
       -1,
       1,
       "TALLYGAP_DRIVE_E names a folder that does not exist: " + long_value.substr(0, 157) +
           "...\n",
       ""},
      // C: fills up while the listing is written: the trap ends the run (status 1).
      {"listing fills C:", {}, 1500, 1, "", "\nDisk full: drive C: has no room left\n"},
      // No room even for the environment's list: no trap is in force yet (status 2).
      {"full C:",
       {{"FILLER", std::string(1000, 'f')}},
       100,
       2,
       "Disk full (error 61): drive C: has no room left\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = Run({"E:\\", "/4096"}, c.env, c.file_limit);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_TRUE(EndsWith(run.out, c.out_end)) << run.out;
    EXPECT_TRUE(CEmpty());
  }
}

// Links planted in C: in place of the scratch files and the log are replaced, never written
// through, whether the program's own interpreter or a stand-in writes the file; a folder in
// place of one is named and left.
TEST_F(HostileTreesTest, PlantedScratchNamesInCAreNeverFollowed) {
  Put("e/a.txt", 100);
  Put("victim", 8);
  const std::string victim = tree_.Path("victim");
  const std::string leak = tree_.Path("leak");
  // A stand-in that writes the file through its name, following any link there, as a shell
  // would; the listing itself comes from the program's host tool.
  const std::string comspec = test_support::StandIn(tree_.Path("comspec.sh"),
                                                    "file=\"${2##*\\\\}\"\n"
                                                    "TALLYGAP_COMSPEC= exec " TALLYGAP_BINARY_DIR
                                                    "/tallygap-host \"${2%%>*}\" > "
                                                    "\"$TALLYGAP_DRIVE_C/$file\"\n");
  for (const bool stand_in : {false, true}) {
    SCOPED_TRACE(stand_in ? "stand-in interpreter" : "own interpreter");
    for (const char* name : {"~tmp.tmp", "tmp.tm~", "tempdir.tm~", "tempchk.tm~"}) {
      const std::string planted = tree_.Path("c/") + name;
      ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);
    }
    ASSERT_EQ(symlink(leak.c_str(), tree_.Path("c/tallygap.log").c_str()), 0);
    std::map<std::string, std::string> env;
    if (stand_in) env["TALLYGAP_COMSPEC"] = comspec;
    const Outcome run = Run({"E:\\", "//"}, env);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(" All files "), std::string::npos) << run.out;
    EXPECT_EQ(tree_.Get("victim"), std::string(8, 'x'));
    EXPECT_FALSE(fs::exists(leak));
    // Only the untouched link in place of the log is left: Command Mode keeps no log.
    EXPECT_TRUE(fs::is_symlink(tree_.Path("c/tallygap.log")));
    fs::remove(tree_.Path("c/tallygap.log"));
    EXPECT_TRUE(CEmpty());
  }

  fs::create_directory(tree_.Path("c/tempdir.tm~"));
  const Outcome run = Run({"E:\\", "/4096"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "TALLYGAP will not use c:\\tempdir.tm~: " + tree_.Path("c/tempdir.tm~") +
                         " is a folder, not a plain file\n");
  EXPECT_TRUE(fs::is_directory(tree_.Path("c/tempdir.tm~")));
}

}  // namespace
