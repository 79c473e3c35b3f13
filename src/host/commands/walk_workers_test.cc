// The parallel walk of DIR against temporary trees: the same bytes on any number of threads,
// within a few descriptors, and every worker ended when the output fails or a signal comes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/commands/dos_commands.h"
#include "host/dos_error.h"
#include "support/dir_fixture.h"

namespace host {
namespace {

using dir_testing::DirTest;
using dir_testing::ErrorOf;
using dir_testing::k622;
using dir_testing::k95;
using dir_testing::kJan2000;
using dir_testing::Lines;
using dir_testing::Listing;
using dir_testing::OpenDescriptors;
using dir_testing::WithoutFreeSpace;

// A build with ThreadSanitizer: gcc says so by __SANITIZE_THREAD__, clang by __has_feature.
#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif
#else
constexpr bool kThreadSanitizer = false;
#endif

// A deep tree with a sub-folder beside the way down at every level, so the walk comes back
// up through folders whose descriptors it gave back: with only 64 descriptors allowed the
// listing is the one an ordinary limit gives, every folder listed. The files in the root make
// workers start at once, so that the writer also lists folders far below a long way of
// folders that workers listed (and left without a descriptor).
TEST_F(DirTest, WalksAnyDepthWithinAFewDescriptors) {
  constexpr int kRootFiles = 16384, kWideFiles = 8193;
  for (int i = 0; i < kRootFiles; ++i) File("r" + std::to_string(i), 0);
  std::string way;
  constexpr int kDepth = 300;
  for (int level = 0; level < kDepth; ++level) {
    way += way.empty() ? "d" : "/d";
    Folder(way);
    Folder(way + "/side");
    File(way + "/side/f", level);
    // Too many names for a worker: the writer lists this one itself, far below the last
    // folder it holds open.
    if (level == kDepth - 50)
      for (int i = 0; i < kWideFiles; ++i) File(way + "/w" + std::to_string(i), 0);
  }
  env_.Set("TALLYGAP_THREADS", "1");
  const std::string whole = RunInChild("C:\\/s", [] { return true; }).second;
  const std::vector<std::string> lines = Lines(whole);
  for (const char* threads : {"1", "8"}) {
    env_.Set("TALLYGAP_THREADS", threads);
    const auto [status, limited] = RunInChild("C:\\/s", [] {
      const rlimit few{64, 64};
      return setrlimit(RLIMIT_NOFILE, &few) == 0;
    });
    ASSERT_EQ(status, 0) << threads;
    // The free space left out: other tests write meanwhile.
    EXPECT_TRUE(Lines(limited) == lines)
        << threads << " threads:\n"
        << limited.substr(limited.size() - std::min<std::size_t>(limited.size(), 1000));
  }
  EXPECT_EQ(
      std::count_if(lines.begin(), lines.end(),
                    [](const std::string& line) { return line.starts_with(" Directory of"); }),
      2 * kDepth + 1);
  EXPECT_EQ(lines[lines.size() - 3], "Total files listed:") << whole.substr(whole.size() - 400);
  // 6.22 counts folders among the files: 24,877 files, 1,200 dots and 600 sub-folders.
  EXPECT_EQ(lines[lines.size() - 2].substr(0, 9), "   26,677");
}

// The same on threads: the workers end, and give back every folder they held, before the
// error goes on; a signal stops them too.
TEST_F(DirTest, AFailedWriteOrASignalDuringTheParallelWalkEndsTheWorkers) {
  class FillsUp : public CommandOutput {
   public:
    void Out(std::string_view) override {
      if (++pieces == 3) throw DosError(kDiskFull);
    }
    void Message(std::string_view) override {}
    int pieces = 0;
  };
  const std::string long_name(200, 'n');  // 24,000 lines of them make 6 MiB of listing
  for (int a = 0; a < 40; ++a) {
    const std::string folder = "Many" + std::to_string(a);
    Folder(folder);
    Folder(folder + "/below");
    for (int i = 0; i < 600; ++i) File(folder + "/below/" + long_name + std::to_string(i), 0);
  }
  env_.Set("TALLYGAP_THREADS", "4");
  const auto before = OpenDescriptors();
  FillsUp output;
  CommandContext context{drives_, k95, output, nullptr};
  EXPECT_EQ(ErrorOf(context, "C:\\/a /s"), kDiskFull);
  EXPECT_EQ(output.pieces, 3);
  EXPECT_EQ(OpenDescriptors(), before);

  // A signal during the parallel walk stops every thread: the listing ends where it was,
  // without its summary.
  class Signals : public CommandOutput {
   public:
    void Out(std::string_view bytes) override {
      out.append(bytes);
      if (++pieces == 3) interrupted = 1;
    }
    void Message(std::string_view) override {}
    std::string out;
    int pieces = 0;
    volatile std::sig_atomic_t interrupted = 0;
  };
  Signals signals;
  CommandContext stopping{drives_, k95, signals, &signals.interrupted};
  Dir(stopping, "C:\\/a /s");
  EXPECT_GE(signals.pieces, 3);
  EXPECT_EQ(signals.out.find("Total files listed:"), std::string::npos);
  EXPECT_LT(signals.out.size(), std::size_t{5} << 20);
  EXPECT_EQ(OpenDescriptors(), before);
}

// The parallel walk puts out exactly the listing of the walk on one thread, for every thread
// count, tree shape and switch set, messages for unreadable folders included. The trees are
// large enough for workers to start.
class DirThreadsTest : public DirTest {
 protected:
  // The trees' sizes. ThreadSanitizer makes the walk many times slower, so its build lists
  // smaller trees, on which a race shows as well. They keep a folder beyond what a worker takes
  // (big0), folders whose chosen entries are looked at on several threads (4,114 in big1 for
  // "*.TXT" and in big2 for "/b"), more folders waiting than there are workers, and listings of
  // over 10,000 bytes.
  struct Sizes {
    int big[3];       // files in wide/big0, big1 and big2
    int sub_files;    // in each of the 60 small folders beside them
    int levels;       // of the deep chain
    int leaves;       // files in each twig of the bushy tree
    int long_blocks;  // folders whose blocks are longer than a piece of the output
  };
  static constexpr Sizes kSizes = kThreadSanitizer ? Sizes{{8500, 7200, 4800}, 40, 200, 20, 4}
                                                   : Sizes{{8500, 8500, 8500}, 150, 1800, 180, 6};

  // Short names, long names that need a "~N" tail, hidden names and several sizes.
  void Files(const std::string& folder, int count, const std::string& stem) {
    for (int i = 0; i < count; ++i) {
      const std::string name = i % 7 == 0   ? "." + stem + std::to_string(i)
                               : i % 3 == 0 ? stem + " number " + std::to_string(i) + ".text"
                                            : stem.substr(0, 3) + std::to_string(i) + ".TXT";
      File(folder + "/" + name, (i * 37) % 5000, kJan2000 + i * 3600);
    }
  }
  // Folders beyond what a worker takes, among many small ones.
  void Wide() {
    Folder("wide");
    for (int i = 0; i < 3; ++i) {
      Folder("wide/big" + std::to_string(i));
      Files("wide/big" + std::to_string(i), kSizes.big[i], "wide");
    }
    for (int i = 0; i < 60; ++i) {
      Folder("wide/sub" + std::to_string(i));
      Files("wide/sub" + std::to_string(i), kSizes.sub_files, "sub");
    }
  }
  // A chain with a side folder at every level.
  void Deep() {
    std::string way = "deep";
    Folder(way);
    for (int level = 0; level < kSizes.levels; ++level) {
      way += "/l";  // short, so that every path stays within what the system takes
      Folder(way);
      Folder(way + "/side");
      Files(way, 6, "chain");
      Files(way + "/side", 2, "side");
    }
  }
  // With folders that a user other than root cannot read, spread over the tree.
  void Bushy() {
    Folder("bushy");
    for (int a = 0; a < 10; ++a) {
      const std::string one = "bushy/branch" + std::to_string(a);
      Folder(one);
      Files(one, 20, "br");
      for (int b = 0; b < 10; ++b) {
        const std::string two = one + "/Twig Of Many Letters " + std::to_string(b);
        Folder(two);
        Files(two, kSizes.leaves, "leaf");
      }
    }
    for (int a = 0; a < 10; a += 3) chmod(Host("bushy/branch" + std::to_string(a)).c_str(), 0700);
    chmod(Host("bushy/branch1/Twig Of Many Letters 4").c_str(), 0744);
  }

  // The listing of `arguments` on 2, 3 and 8 threads is the one on one thread.
  void ExpectTheSameOnThreads(const std::string& arguments,
                              std::initializer_list<Personality> personalities = {k95, k622}) {
    for (const Personality personality : personalities) {
      SCOPED_TRACE(arguments + (personality == k622 ? " 6.22" : " 95"));
      const auto run = [&] {
        dir_testing::CollectingOutput output;
        CommandContext context{drives_, personality, output, nullptr};
        Dir(context, arguments);
        return Listing{output.out, {}, output.messages};
      };
      env_.Set("TALLYGAP_THREADS", "1");
      const Listing alone = run();
      ASSERT_GT(alone.out.size(), 10000u);
      for (const char* threads : {"2", "3", "8"}) {
        env_.Set("TALLYGAP_THREADS", threads);
        const Listing parallel = run();
        // Compared whole (the lines' checks take too long on so many), but for the free
        // space at the end, which other tests change meanwhile.
        EXPECT_TRUE(WithoutFreeSpace(parallel.out) == WithoutFreeSpace(alone.out))
            << threads << " threads";
        EXPECT_EQ(parallel.messages, alone.messages) << threads << " threads";
      }
    }
  }

  // The listing of `arguments` as a user the refusing folders refuse. A child that ends
  // otherwise than with status 0 (128 + N: killed by signal N) fails here, so that it is not
  // taken for a listing in another order.
  std::string AsUser(const std::string& arguments) {
    const auto unprivileged = [] { return setgid(65534) == 0 && setuid(65534) == 0; };
    const auto [status, out] = RunInChild(arguments, unprivileged);
    EXPECT_EQ(status, 0) << "the child listing " << arguments << " ended so";
    return out;
  }
  void ExpectTheSameAsUserOnThreads(const std::string& arguments, const std::string& alone) {
    for (const char* threads : {"2", "8"}) {
      env_.Set("TALLYGAP_THREADS", threads);
      EXPECT_EQ(Lines(AsUser(arguments)), Lines(alone))
          << arguments << ", " << threads << " threads";
    }
  }

  static constexpr const char* kSwitchSets[] = {
      "/s", "/s /a", "/s /ogn", "/s /o-s /l", "/s /b /a", "\\*.TXT /s", "/s /ad /o-d"};
};

TEST_F(DirThreadsTest, ListsTheSameBytesOnAnyNumberOfThreads) {
  Wide();
  Deep();
  Bushy();
  for (const char* shape : {"wide", "deep", "bushy"}) {
    for (const char* switches : kSwitchSets)
      ExpectTheSameOnThreads(std::string("C:\\") + shape + switches);
  }
  // A wide folder listed on its own, whose entries are looked at on several threads.
  for (const char* switches : {"\\big0 /a", "\\big1\\*.TXT /o-e", "\\big2 /b /l"})
    ExpectTheSameOnThreads(std::string("C:\\wide") + switches);
}

// Folders whose blocks are longer than the piece the writer hands on at a time, but few enough
// names for a worker: one the writer lists while it waits for a worker (as it often does on 2
// or 3 threads) keeps its whole block in its place.
TEST_F(DirThreadsTest, KeepsBlocksLongerThanAPieceOfTheOutputInTheirPlaces) {
  // With the 44 columns before it, a long name of 212 characters makes 4,400 lines over 1 MiB.
  const std::string stem(208, 'n');
  Folder("long");
  for (int a = 0; a < kSizes.long_blocks; ++a) {
    const std::string folder = "long/f" + std::to_string(a);
    Folder(folder);
    for (int i = 0; i < 4400; ++i) File(folder + "/" + stem + std::to_string(1000 + i), i);
  }
  // Only the long-name layout makes lines that long.
  ExpectTheSameOnThreads("C:\\long /s", {k95});
}

// As a user the folders refuse: the messages come in the same places on any thread count.
TEST_F(DirThreadsTest, SaysTheRefusedFoldersInTheSamePlacesOnAnyNumberOfThreads) {
  Bushy();
  for (const char* switches : {"/s", "/s /b /ogn"}) {
    const std::string arguments = std::string("C:\\bushy") + switches;
    env_.Set("TALLYGAP_THREADS", "1");
    const auto [status, alone] =
        RunInChild(arguments, [] { return setgid(65534) == 0 && setuid(65534) == 0; });
    ASSERT_EQ(status, 0);
    EXPECT_NE(alone.find("MESSAGE Access denied - C:\\BUSHY\\BRANCH3"), std::string::npos);
    EXPECT_NE(alone.find("MESSAGE Access denied - C:\\BUSHY\\BRANCH1\\TWIGOF~5"), std::string::npos)
        << alone.substr(0, 2000);
    ExpectTheSameAsUserOnThreads(arguments, alone);
  }
}

// A wide folder whose entries cannot be looked at: said once, wherever the looks ran.
TEST_F(DirThreadsTest, SaysAWideFolderWhoseEntriesCannotBeLookedAtOnce) {
  Wide();
  chmod(Host("wide/big2").c_str(), 0744);
  for (const char* arguments : {"C:\\wide\\big2 /a", "C:\\wide /s"}) {
    env_.Set("TALLYGAP_THREADS", "1");
    const std::string alone = AsUser(arguments);
    EXPECT_NE(alone.find("MESSAGE Access denied - C:\\WIDE"), std::string::npos) << arguments;
    ExpectTheSameAsUserOnThreads(arguments, alone);
  }
}

}  // namespace
}  // namespace host
