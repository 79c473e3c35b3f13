// The built program in Command Mode on trees at the limits of the walk: deep chains, few
// descriptors, host paths longer than the system takes whole, and folders it cannot read.
// The expected totals are computed from the sizes of the files each tree holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "host/posix/unique_fd.h"
#include "support/child_process.h"
#include "support/fat_image.h"
#include "support/temp_tree.h"

namespace {

constexpr std::uint64_t kCluster = 4096;

// The tree a case is built in: drive E: at `e`, C: (the scratch files) at `c`. Folders and
// files are made relative to descriptors, so a tree may be deeper than any one path.
class Tree {
 public:
  Tree() {
    mkdir((base_ + "/c").c_str(), 0777);
    chmod((base_ + "/c").c_str(), 0777);  // written by a run that gave up root
    mkdir((base_ + "/e").c_str(), 0755);
    fd_.reset(open((base_ + "/e").c_str(), O_RDONLY | O_DIRECTORY));
  }
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  const std::string& base() const { return base_; }
  int root() const { return fd_.get(); }

  // A folder in the folder open at `at`, opened.
  static host::UniqueFd Folder(int at, const char* name, mode_t mode = 0755) {
    mkdirat(at, name, 0755);
    host::UniqueFd fd(openat(at, name, O_RDONLY | O_DIRECTORY));
    if (mode != 0755) fchmod(fd.get(), mode);
    return fd;
  }
  // A file of `size` bytes, counted into the expected totals when `counted`.
  void File(int at, const char* name, std::uint64_t size, bool counted = true) {
    const int fd = openat(at, name, O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0) << name;
    close(fd);
    if (!counted) return;
    ++files;
    const std::uint64_t clusters = (size + kCluster - 1) / kCluster * kCluster;
    allocated += clusters;
    wasted += clusters - size;
  }

  std::uint64_t files = 0;
  std::uint64_t allocated = 0;
  std::uint64_t wasted = 0;

 private:
  test_support::TempTree tree_{"limits"};
  const std::string base_ = tree_.root();
  host::UniqueFd fd_;
};

using Outcome = test_support::ChildResult;

// Runs the built program on `target` with the descriptor limit given (0: as it is), as the
// user nobody when `unprivileged`.
Outcome RunProgram(const Tree& tree, const std::string& target, rlim_t descriptors,
                   bool unprivileged) {
  std::string program = TALLYGAP_BINARY_DIR "/tallygap";
  if (unprivileged) {
    // The build folder may lie where nobody cannot reach (a clone in a private folder): the
    // program runs from a copy beside the tree.
    const std::string copy = tree.base() + "/tallygap";
    std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing);
    chmod(copy.c_str(), 0755);
    program = copy;
  }
  const std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TZ=UTC",
                                        "TALLYGAP_DRIVE_C=" + tree.base() + "/c",
                                        "TALLYGAP_DRIVE_E=" + tree.base() + "/e"};
  const Outcome outcome = test_support::RunChild({
      .argv = {program, target, "/4096"},
      .environment = &env,
      .descriptor_limit = descriptors,
      .as_nobody = unprivileged,
  });
  EXPECT_FALSE(outcome.timed_out);
  return outcome;
}

std::string Grouped(std::uint64_t value) {
  std::string digits = std::to_string(value);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
    digits.insert(static_cast<std::size_t>(i), 1, ',');
  return digits;
}

// The table's last line: " All files" with the allocated and wasted bytes and the file count.
std::string AllFilesFigures(const std::string& out) {
  const std::size_t at = out.rfind(" All files");
  if (at == std::string::npos) return "(no table)";
  std::string figures;
  std::size_t column = 0;
  std::string word;
  for (std::size_t i = at + 10; i <= out.size(); ++i) {
    const char c = i < out.size() ? out[i] : '\n';
    if (c != ' ' && c != '\n') {
      word += c;
      continue;
    }
    if (!word.empty() && column++ != 2) figures += (figures.empty() ? "" : " ") + word;
    word.clear();
    if (c == '\n') break;
  }
  return figures;  // allocated, wasted and count, the percentage left out
}

// A chain of folders "d", `depth` deep; `every` levels (from the first) a file of the level's
// number plus one bytes. Files from level `counted_from` on count.
void Chain(Tree& tree, int depth, int every, int counted_from = 0) {
  host::UniqueFd fd(dup(tree.root()));
  for (int level = 0; level < depth; ++level) {
    fd = Tree::Folder(fd.get(), "d");
    if (level % every == 0)
      tree.File(fd.get(), "f", static_cast<std::uint64_t>(level + 1), level >= counted_from);
  }
}

std::string DeepTarget(int levels) {
  std::string target = "E:";
  for (int level = 0; level < levels; ++level) target += "\\D";
  return target;
}

struct Case {
  const char* name;
  std::function<void(Tree&)> build;
  std::string target;
  rlim_t descriptors;  // 0: the limit the tests run with
  bool unprivileged;   // run as nobody, so that permissions refuse
  int status;
  std::vector<std::string> messages;  // on standard error, sorted
};

// A failing case is named, not shown as its bytes.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class WalkLimits : public ::testing::TestWithParam<Case> {};

TEST_P(WalkLimits, CountsEveryFileItCanReadAndSaysTheRest) {
  const Case& c = GetParam();
  if (c.unprivileged && geteuid() != 0) GTEST_SKIP() << "refusing permissions needs root";
  Tree tree;
  c.build(tree);
  const Outcome outcome = RunProgram(tree, c.target, c.descriptors, c.unprivileged);
  EXPECT_EQ(outcome.status, c.status) << outcome.out << outcome.err;
  EXPECT_EQ(AllFilesFigures(outcome.out),
            Grouped(tree.allocated) + " " + Grouped(tree.wasted) + " " + std::to_string(tree.files))
      << outcome.out;
  std::vector<std::string> messages;
  for (std::size_t start = 0, end; (end = outcome.err.find('\n', start)) != std::string::npos;
       start = end + 1)
    messages.push_back(outcome.err.substr(start, end - start));
  std::sort(messages.begin(), messages.end());  // folders come in directory order
  EXPECT_EQ(messages, c.messages);
  // Each folder said is counted once, whichever listings of the run met it.
  const std::size_t said = c.messages.size();
  const std::string note = said == 0 ? std::string(" Note: ")
                                     : " Note: " + std::to_string(said) +
                                           (said == 1 ? " folder" : " folders") + " could not";
  EXPECT_EQ(outcome.out.find(note) != std::string::npos, said != 0) << outcome.out;
}

// Too few descriptors for a run at all: refused at start, before any figure, with the limit
// named; a soft limit that may be raised is raised.
TEST(OpenFileLimit, TooFewIsRefusedAtStartAndASoftOneIsRaised) {
  Tree tree;
  Chain(tree, 3, 1);
  const Outcome refused = RunProgram(tree, "E:\\", 6, false);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err,
            "TALLYGAP needs 10 files open at once; this process may open 6 (ulimit -n).\n");
  const std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TZ=UTC",
                                        "TALLYGAP_DRIVE_C=" + tree.base() + "/c",
                                        "TALLYGAP_DRIVE_E=" + tree.base() + "/e"};
  const Outcome raised = test_support::RunChild({
      .argv = {"/bin/sh", "-c", "ulimit -S -n 6 && exec \"$0\" 'E:\\' /4096",
               TALLYGAP_BINARY_DIR "/tallygap"},
      .environment = &env,
  });
  EXPECT_EQ(raised.status, 0) << raised.err;
  EXPECT_EQ(AllFilesFigures(raised.out), Grouped(tree.allocated) + " " + Grouped(tree.wasted) +
                                             " " + std::to_string(tree.files));
}

// Each FAT volume drive holds a descriptor for the whole run: a limit too low for them and the
// walk is refused at start, naming them; at the limit they leave, every file is counted.
TEST(OpenFileLimit, VolumeDrivesCountTowardsIt) {
  if (!test_support::FatToolsAvailable()) GTEST_SKIP() << "dosfstools and mtools are needed";
  const test_support::FatImage image(12, 200);
  Tree tree;
  Chain(tree, 3, 1);
  struct Limit {
    int volumes;
    rlim_t descriptors;
    std::string refusal;  // empty: the run counts E:'s files
  };
  const Limit cases[] = {
      {1, 10,
       "TALLYGAP needs 11 files open at once, 1 of them for the FAT volume drive; "
       "this process may open 10 (ulimit -n).\n"},
      {4, 10,
       "TALLYGAP needs 14 files open at once, 4 of them for the FAT volume drives; "
       "this process may open 10 (ulimit -n).\n"},
      {4, 14, ""},
      {22, 26,
       "TALLYGAP needs 32 files open at once, 22 of them for the FAT volume drives; "
       "this process may open 26 (ulimit -n).\n"},
      {22, 32, ""},
  };
  const std::string letters = "ABDFGHIJKLMNOPQRSTUVWXYZ";  // all but C: and E:
  for (const Limit& c : cases) {
    SCOPED_TRACE(std::to_string(c.volumes) + " volumes, ulimit -n " +
                 std::to_string(c.descriptors));
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TZ=UTC",
                                    "TALLYGAP_DRIVE_C=" + tree.base() + "/c",
                                    "TALLYGAP_DRIVE_E=" + tree.base() + "/e"};
    for (int i = 0; i < c.volumes; ++i)
      env.push_back(std::string("TALLYGAP_DRIVE_") + letters[static_cast<std::size_t>(i)] + "=" +
                    image.path());
    const Outcome outcome = test_support::RunChild({
        .argv = {TALLYGAP_BINARY_DIR "/tallygap", "E:\\", "/4096"},
        .environment = &env,
        .descriptor_limit = c.descriptors,
    });
    EXPECT_EQ(outcome.err, c.refusal);
    if (!c.refusal.empty()) {
      EXPECT_EQ(outcome.status, 1);
      EXPECT_EQ(outcome.out, "");
      continue;
    }
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(AllFilesFigures(outcome.out), Grouped(tree.allocated) + " " + Grouped(tree.wasted) +
                                                " " + std::to_string(tree.files));
  }
}

// Whether the tests run under a sanitizer.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A tree large enough for the workers of the walk to start: 20,000 files in 400 folders.
void Bushy(Tree& tree) {
  for (int a = 0; a < 40; ++a) {
    const host::UniqueFd one = Tree::Folder(tree.root(), ("a" + std::to_string(a)).c_str());
    for (int b = 0; b < 10; ++b) {
      const host::UniqueFd two = Tree::Folder(one.get(), ("b" + std::to_string(b)).c_str());
      // Each wastes 2,048 bytes, so that the sums of single precision stay exact.
      for (int f = 0; f < 50; ++f)
        tree.File(two.get(), ("f" + std::to_string(f)).c_str(),
                  static_cast<std::uint64_t>(2048 + 4096 * ((a + b + f) % 3)));
    }
  }
}

// Runs `program` (tallygap or tallygap-host, copied beside the tree) with `arguments` after
// bash's `limits` (a "ulimit ..." line, or none), on 15 threads unless `threads` says.
Outcome RunLimited(const Tree& tree, const std::string& program,
                   const std::vector<std::string>& arguments, const std::string& limits,
                   bool as_nobody, const std::string& threads = "15") {
  const std::string copy = tree.base() + "/" + program;
  std::filesystem::copy_file(TALLYGAP_BINARY_DIR "/" + program, copy,
                             std::filesystem::copy_options::overwrite_existing);
  chmod(copy.c_str(), 0755);
  const std::vector<std::string> env = {
      "PATH=/usr/bin:/bin", "TZ=UTC", "TALLYGAP_THREADS=" + threads,
      "TALLYGAP_DRIVE_C=" + tree.base() + "/c", "TALLYGAP_DRIVE_E=" + tree.base() + "/e"};
  std::vector<std::string> argv = {
      "/bin/bash", "-c", (limits.empty() ? "" : limits + " && ") + "exec \"$@\"", "bash", copy};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const Outcome outcome = test_support::RunChild({
      .argv = argv,
      .environment = &env,
      .as_nobody = as_nobody,
  });
  EXPECT_FALSE(outcome.timed_out);
  return outcome;
}

// DIR's output with the free space, which other tests change meanwhile, left out.
std::string WithoutFreeSpace(std::string out) {
  for (std::size_t at = out.find(" bytes free"); at != std::string::npos;
       at = out.find(" bytes free", at + 1)) {
    std::size_t start = at;
    while (start > 0 &&
           (std::isdigit(static_cast<unsigned char>(out[start - 1])) != 0 || out[start - 1] == ','))
      --start;
    out.replace(start, at - start, "<free>");
    at = start + 6;
  }
  return out;
}

// Threads the system cannot start, for want of address space (ulimit -v) or of processes
// (ulimit -u, as a user other than root): the walk goes on with fewer, down to one, and both
// the table and DIR's listing are those of the walk on one thread.
TEST(ThreadLimit, TooFewThreadsMeanAWalkOnFewerNeverAFailedRun) {
  Tree tree;
  Bushy(tree);
  const std::string figures =
      Grouped(tree.allocated) + " " + Grouped(tree.wasted) + " " + std::to_string(tree.files);
  const std::vector<std::string> dir = {"DIR E:\\ /S /A"};
  const Outcome alone = RunLimited(tree, "tallygap-host", dir, "", false, "1");
  ASSERT_EQ(alone.status, 0) << alone.err;
  struct Limit {
    const char* limits;
    bool as_nobody;
  };
  // LeakSanitizer's check at the end needs a thread of its own, which the process limit
  // refuses as it refuses the walk's.
  std::vector<Limit> limits = {
      {kSanitized ? "ulimit -u 1 && export ASAN_OPTIONS=detect_leaks=0" : "ulimit -u 1", true}};
  if (!kSanitized) limits.push_back({"ulimit -v 100000", false});
  for (const Limit& limit : limits) {
    // Root is held to no process limit: that case runs as nobody, which only root can become.
    if (limit.as_nobody && geteuid() != 0) continue;
    SCOPED_TRACE(limit.limits);
    const Outcome table =
        RunLimited(tree, "tallygap", {"E:\\", "/4096"}, limit.limits, limit.as_nobody);
    EXPECT_EQ(table.status, 0) << table.err;
    EXPECT_EQ(table.err, "");
    EXPECT_EQ(AllFilesFigures(table.out), figures);
    const Outcome listing = RunLimited(tree, "tallygap-host", dir, limit.limits, limit.as_nobody);
    EXPECT_EQ(listing.status, 0) << listing.err;
    EXPECT_EQ(listing.err, "");
    EXPECT_TRUE(WithoutFreeSpace(listing.out) == WithoutFreeSpace(alone.out));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Trees, WalkLimits,
    ::testing::Values(
        Case{"ChainOf15000Folders",
             [](Tree& tree) { Chain(tree, 15000, 1000); },
             "E:\\",
             20000,
             false,
             0,
             {}},
        Case{"ChainOf300FoldersWith64Descriptors",
             [](Tree& tree) { Chain(tree, 300, 10); },
             "E:\\",
             64,
             false,
             0,
             {}},
        Case{"BushyTreeOnThreadsWith64Descriptors",  // large enough for the workers to start
             [](Tree& tree) {
               for (int a = 0; a < 40; ++a) {
                 const host::UniqueFd one =
                     Tree::Folder(tree.root(), ("a" + std::to_string(a)).c_str());
                 for (int b = 0; b < 10; ++b) {
                   const host::UniqueFd two =
                       Tree::Folder(one.get(), ("b" + std::to_string(b)).c_str());
                   // Each wastes 2,048 bytes, so that the sums of single precision stay exact.
                   for (int f = 0; f < 50; ++f)
                     tree.File(two.get(), ("f" + std::to_string(f)).c_str(),
                               static_cast<std::uint64_t>(2048 + 4096 * ((a + b + f) % 3)));
                 }
               }
             },
             "E:\\",
             64,
             false,
             0,
             {}},
        // The walk may hold two descriptors: it gives back the folders above the one it
        // lists and, coming back up, finds them again through "..".
        Case{"TreeThreeLevelsDeepWith10Descriptors",
             [](Tree& tree) {
               for (int a = 0; a < 4; ++a) {
                 const host::UniqueFd one =
                     Tree::Folder(tree.root(), ("a" + std::to_string(a)).c_str());
                 for (int b = 0; b < 3; ++b) {
                   const host::UniqueFd two =
                       Tree::Folder(one.get(), ("b" + std::to_string(b)).c_str());
                   const host::UniqueFd three = Tree::Folder(two.get(), "c");
                   tree.File(three.get(), "f", static_cast<std::uint64_t>(100 * (a + 1) + b));
                 }
               }
             },
             "E:\\",
             10,
             false,
             0,
             {}},
        Case{"TargetBeyond4096BytesOfHostPath",
             [](Tree& tree) { Chain(tree, 2600, 100, 2100); },
             DeepTarget(2100),
             0,
             false,
             0,
             {}},
        Case{"UnreadableFoldersAreSaidAndLeftOut",
             [](Tree& tree) {
               tree.File(tree.root(), "top.txt", 5000);
               const host::UniqueFd secret = Tree::Folder(tree.root(), "secret");
               tree.File(secret.get(), "hidden.txt", 70, false);
               fchmod(secret.get(), 0700);
               const host::UniqueFd blind = Tree::Folder(tree.root(), "blind");
               tree.File(blind.get(), "unseen.txt", 80, false);
               fchmod(blind.get(), 0744);
             },
             "E:\\",
             0,
             true,
             1,
             {"Access denied - E:\\BLIND", "Access denied - E:\\SECRET"}},
        Case{"UnreadableTargetIsCountedOnce",
             [](Tree& tree) {
               const host::UniqueFd blind = Tree::Folder(tree.root(), "blind");
               tree.File(blind.get(), "unseen.txt", 80, false);
               fchmod(blind.get(), 0744);
             },
             "E:\\BLIND",
             0,
             true,
             1,
             {"Access denied - E:\\BLIND"}},
        Case{"ReadableTargetBelowAFolderThatCanOnlyBePassed",
             [](Tree& tree) {
               const host::UniqueFd locked = Tree::Folder(tree.root(), "Locked");
               const host::UniqueFd data = Tree::Folder(locked.get(), "Data");
               tree.File(data.get(), "a.txt", 9000);
               fchmod(locked.get(), 0711);
             },
             "E:\\LOCKED\\DATA",
             0,
             true,
             0,
             {}}),
    [](const ::testing::TestParamInfo<Case>& param) { return param.param.name; });

}  // namespace
