// DIR against temporary trees: both layouts, the walk, patterns, switches and faulty trees.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "host/commands/dir_switches.h"
#include "host/commands/dos_commands.h"
#include "host/dos_error.h"
#include "host/files/drive_table.h"
#include "host/names/short_names.h"
#include "support/samples.h"
#include "support/temp_tree.h"

namespace host {
namespace {

constexpr Personality k622 = Personality::kMsDos622;
constexpr Personality k95 = Personality::kWindows95;

class CollectingOutput : public CommandOutput {
 public:
  void Out(std::string_view bytes) override { out.append(bytes); }
  void Message(std::string_view line) override { messages.emplace_back(line); }
  std::string out;
  std::vector<std::string> messages;
};

struct Listing {
  std::string out;
  std::vector<std::string> lines;  // without CR LF; serial and free space replaced
  std::vector<std::string> messages;
};

// Splits at CR LF (the output must end with one and hold no other line ends) and replaces the
// figures that depend on the host: the serial number and the free space, after checking that
// they stand in their columns.
std::vector<std::string> Lines(const std::string& out) {
  std::vector<std::string> lines;
  if (out.empty()) return lines;
  EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
  static const std::regex kSerial(" Volume Serial Number is [0-9A-F]{4}-[0-9A-F]{4}");
  static const std::regex kFree622("[ 0-9,]{31}[0-9] bytes free");
  static const std::regex kFree95("([ 0-9,]{10} dir\\(s\\))[ 0-9,]{15}[0-9] bytes free");
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find("\r\n", start);
    if (end == std::string::npos) break;
    std::string line = out.substr(start, end - start);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    if (std::regex_match(line, kSerial))
      line = " Volume Serial Number is XXXX-XXXX";
    else if (std::regex_match(line, kFree622))
      line = "<free>";
    else
      line = std::regex_replace(line, kFree95, "$1 <free>");
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

std::vector<std::string> Header() {
  return {"", " Volume in drive C has no label", " Volume Serial Number is XXXX-XXXX"};
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

using test_support::ScopedEnvironment;

constexpr std::int64_t kJan2000 = 946684800;  // 01-01-00 12:00a UTC

class DirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drives_.Map('C', root_);
    env_.Set("TZ", "UTC");
    env_.Set("DIRCMD", nullptr);
    tzset();
  }

  std::string Host(const std::string& relative) const { return tree_.Path(relative); }
  void Folder(const std::string& relative) {
    ASSERT_EQ(mkdir(Host(relative).c_str(), 0755), 0) << relative;
  }
  void File(const std::string& relative, off_t size, std::int64_t mtime = kJan2000) {
    const int fd = open(Host(relative).c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << relative;
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
    Stamp(relative, mtime);
  }
  void Link(const std::string& relative, const char* to) {
    ASSERT_EQ(symlink(to, Host(relative).c_str()), 0);
  }
  void Stamp(const std::string& relative, std::int64_t mtime) {
    const timespec times[2] = {{mtime, 0}, {mtime, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Host(relative).c_str(), times, AT_SYMLINK_NOFOLLOW), 0)
        << relative;
  }
  // The names of a folder in directory order: the order DIR lists them in.
  std::vector<std::string> Order(const std::string& relative) const {
    const int fd = open(Host(relative).c_str(), O_RDONLY | O_DIRECTORY);
    NameList names;
    EXPECT_TRUE(ReadDirectory(fd, names));
    close(fd);
    std::vector<std::string> order;
    for (std::size_t i = 0; i < names.size(); ++i) order.emplace_back(names.Name(i));
    return order;
  }
  // Entry lines keyed by host name, put into directory order.
  std::vector<std::string> InOrder(const std::string& relative,
                                   const std::map<std::string, std::string>& lines) const {
    std::vector<std::string> ordered;
    for (const std::string& name : Order(relative)) {
      if (auto it = lines.find(name); it != lines.end()) ordered.push_back(it->second);
    }
    return ordered;
  }

  Listing Run(std::string_view arguments, Personality personality = k95,
              const volatile std::sig_atomic_t* interrupted = nullptr) {
    CollectingOutput output;
    CommandContext context{drives_, personality, output, interrupted};
    Dir(context, arguments);
    return {output.out, Lines(output.out), output.messages};
  }

  // Runs DIR in a child process after prepare() (false: the child cannot be prepared, status
  // 3); gives the child's exit status and its output, messages appended as "MESSAGE" lines.
  template <typename Prepare>
  std::pair<int, std::string> RunInChild(std::string_view arguments, Prepare prepare) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return {-1, ""};
    const pid_t child = fork();
    if (child == 0) {
      close(pipe_fds[0]);
      if (!prepare()) _exit(3);
      CollectingOutput output;
      CommandContext context{drives_, k622, output, nullptr};
      Dir(context, arguments);
      for (const std::string& message : output.messages)
        output.out += "MESSAGE " + message + "\r\n";
      std::string_view data = output.out;
      while (!data.empty()) {
        const ssize_t written = write(pipe_fds[1], data.data(), data.size());
        if (written <= 0) _exit(4);
        data.remove_prefix(static_cast<std::size_t>(written));
      }
      _exit(0);
    }
    close(pipe_fds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t got; (got = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) {
      out.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipe_fds[0]);
    int status = -1;
    if (child < 0 || waitpid(child, &status, 0) != child) return {-1, out};
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), out};
  }

  test_support::TempTree tree_{"dir"};
  const std::string root_ = tree_.root();
  DriveTable drives_;
  ScopedEnvironment env_;
};

// The listing without its last line when that gives the free space.
std::string WithoutFreeSpace(const std::string& out) {
  const std::size_t free = out.rfind(" bytes free\r\n");
  if (free == std::string::npos || free + 13 != out.size()) return out;
  const std::size_t start = out.rfind("\r\n", free);
  return out.substr(0, start == std::string::npos ? 0 : start);
}

// The entry line of a listing whose name field begins with prefix.
std::string EntryFor(const Listing& listing, std::string_view prefix) {
  for (const std::string& line : listing.lines) {
    if (line.compare(0, prefix.size(), prefix) == 0 && line.size() >= 43) return line;
  }
  return "(no entry " + std::string(prefix) + ")";
}

using test_support::SampleLine;

TEST_F(DirTest, ListsADirectoryInBothLayouts) {
  File("COMMAND.COM", 54645, 770365320);  // 05-31-94 6:22a
  File("Long File Name.txt", 7700, 732499200);
  File("README.TXT", 7700, 732499200);  // 03-19-93 12:00a
  Folder("DOS");
  Stamp("DOS", 1765818420);  // 12-15-25 5:07p
  const Listing dos = Run("C:\\/a /-w /-p /-o /-b /-s", k622);
  EXPECT_TRUE(dos.messages.empty());
  EXPECT_EQ(
      dos.lines,
      Join({Header(),
            {" Directory of C:\\", ""},
            InOrder("", {{"COMMAND.COM", "COMMAND  COM        54,645 05-31-94   6:22a"},
                         {"DOS", "DOS          <DIR>         12-15-25   5:07p"},
                         {"Long File Name.txt", "LONGFI~1 TXT         7,700 03-19-93  12:00a"},
                         {"README.TXT", "README   TXT         7,700 03-19-93  12:00a"}}),
            {"        4 file(s)         70,045 bytes", "<free>"}}));
  EXPECT_EQ(EntryFor(dos, "COMMAND  COM"), SampleLine("dir-msdos622-1.txt", "COMMAND  COM"));
  EXPECT_EQ(EntryFor(dos, "DOS "), SampleLine("dir-msdos622-1.txt", "DOS "));

  const Listing windows = Run("C:\\/a /-w /-p /-o /-b /-s", k95);
  EXPECT_EQ(
      windows.lines,
      Join({Header(),
            {" Directory of C:\\", ""},
            InOrder("", {{"COMMAND.COM", "COMMAND  COM        54,645  05-31-94  6:22a COMMAND.COM"},
                         {"DOS", "DOS            <DIR>        12-15-25  5:07p DOS"},
                         {"Long File Name.txt",
                          "LONGFI~1 TXT         7,700  03-19-93 12:00a Long File Name.txt"},
                         {"README.TXT", "README   TXT         7,700  03-19-93 12:00a README.TXT"}}),
            {"         3 file(s)         70,045 bytes", "         1 dir(s) <free>"}}));
  EXPECT_EQ(EntryFor(windows, "README   TXT"), SampleLine("dir-win95-lfn-1.txt", "README   TXT"));
}

TEST_F(DirTest, WalksTheTreeDepthFirstWithABlockPerDirectory) {
  File("a.txt", 100);
  Folder("Sub");
  File("Sub/b.txt", 2000);
  Folder("Sub/Deeper");
  File("Sub/Deeper/c.txt", 3, 770365320);
  Stamp("Sub/Deeper", 732563160);  // 03-19-93 5:46p
  Stamp("Sub", 933341400);         // 07-30-99 1:30p
  Stamp("", 1765865460);           // 12-16-25 6:11a
  const Listing dos = Run("C:\\SUB/a /-w /-p /-o /-b /s", k622);
  EXPECT_TRUE(dos.messages.empty());
  EXPECT_EQ(dos.lines,
            Join({Header(),
                  {"", " Directory of C:\\SUB", "", ".            <DIR>         07-30-99   1:30p",
                   "..           <DIR>         12-16-25   6:11a"},
                  InOrder("Sub", {{"b.txt", "B        TXT         2,000 01-01-00  12:00a"},
                                  {"Deeper", "DEEPER       <DIR>         03-19-93   5:46p"}}),
                  {"        4 file(s)          2,000 bytes", "", " Directory of C:\\SUB\\DEEPER",
                   "", ".            <DIR>         03-19-93   5:46p",
                   "..           <DIR>         07-30-99   1:30p",
                   "C        TXT             3 05-31-94   6:22a",
                   "        3 file(s)              3 bytes", "",
                   "Total files listed:", "        7 file(s)          2,003 bytes", "<free>"}}));

  const Listing windows = Run("C:\\SUB/a /-w /-p /-o /-b /s", k95);
  EXPECT_EQ(
      windows.lines,
      Join({Header(),
            {"", " Directory of C:\\SUB", "", ".              <DIR>        07-30-99  1:30p .",
             "..             <DIR>        12-16-25  6:11a .."},
            InOrder("Sub", {{"b.txt", "B        TXT         2,000  01-01-00 12:00a b.txt"},
                            {"Deeper", "DEEPER         <DIR>        03-19-93  5:46p Deeper"}}),
            {"         1 file(s)          2,000 bytes", "", " Directory of C:\\SUB\\DEEPER", "",
             ".              <DIR>        03-19-93  5:46p .",
             "..             <DIR>        07-30-99  1:30p ..",
             "C        TXT             3  05-31-94  6:22a c.txt",
             "         1 file(s)              3 bytes", "", "Total files listed:",
             "         2 file(s)          2,003 bytes", "         5 dir(s) <free>"}}));
}

TEST_F(DirTest, PatternsAndNamedFilesSelectEntries) {
  File("x.txt", 10);
  File("y.dat", 20);
  Folder("Sub");
  File("Sub/z.txt", 30);
  File("Sub/y.dat", 40);
  Folder("Other");
  File("Other/w.dat", 50);
  Folder("Long Directory");
  File("Long Directory/v.txt", 60);
  const auto blocks = [](const Listing& listing) {
    std::vector<std::string> seen;
    for (const std::string& line : listing.lines) {
      if (line.rfind(" Directory of ", 0) == 0) seen.push_back(line.substr(14));
    }
    std::sort(seen.begin(), seen.end());
    return seen;
  };
  // With /S only directories with a match get a block.
  const Listing text = Run("C:\\*.TXT/a /s");
  EXPECT_EQ(blocks(text), (std::vector<std::string>{"C:\\", "C:\\LONGDI~1", "C:\\SUB"}));
  EXPECT_EQ(EntryFor(text, ".  "), "(no entry .  )");
  EXPECT_EQ(text.lines[text.lines.size() - 2], "         3 file(s)            100 bytes");
  // A name without wildcards is searched for through the tree with /S ...
  const Listing named = Run("C:\\Y.DAT/a /s", k622);
  EXPECT_EQ(blocks(named), (std::vector<std::string>{"C:\\", "C:\\SUB"}));
  // ... and without /S lists just that file.
  const Listing one = Run("C:\\SUB\\Y.DAT/a /-s");
  EXPECT_EQ(one.lines,
            Join({Header(),
                  {" Directory of C:\\SUB", "", "Y        DAT            40  01-01-00 12:00a y.dat",
                   "         1 file(s)             40 bytes", "         0 dir(s) <free>"}}));
  // "*.*" lists "." and ".." too, outside the root.
  const Listing all = Run("C:\\SUB\\*.*/a /-s", k622);
  EXPECT_EQ(all.lines.size(), 3u + 2u + 4u + 2u);
  EXPECT_EQ(all.lines[9], "        4 file(s)             70 bytes");
}

TEST_F(DirTest, RefusesAndReportsAsTheGenuineCommandDoes) {
  File("x.txt", 1);
  static const struct {
    const char* dircmd;
    const char* arguments;
    std::vector<std::string> messages;
    std::vector<std::string> lines;
  } kCases[] = {
      {nullptr, "Q:\\ /a", {"Invalid drive specification"}, {}},
      {nullptr, "C:\\NOPE\\X.TXT/a /-s", {"Path not found"}, Header()},
      {nullptr, "C:\\NOPE\\*.TXT/a /s", {"Path not found"}, Header()},
      {nullptr, "C:\\X.TXT\\*.*/a /-s", {"Path not found"}, Header()},
      // A target that ends in a backslash names a folder, as one that ends in "\*.*" does.
      {nullptr, "C:\\NOPE\\/a /-s", {"Path not found"}, Header()},
      {nullptr, "C:\\X.TXT\\/a /-s", {"Path not found"}, Header()},
      {nullptr,
       "C:\\NOPE.TXT/a /-s",
       {"File not found"},
       Join({Header(), {" Directory of C:\\", ""}})},
      {nullptr,
       "C:\\*.DAT/a /-s",
       {"File not found"},
       Join({Header(), {" Directory of C:\\", ""}})},
      {nullptr, "C:\\*.DAT/a /s", {"File not found"}, Header()},
      {nullptr, "/Z", {"Invalid switch - /Z"}, {}},
      {nullptr, "C:\\ /A:Q", {"Invalid switch - /A:Q"}, {}},
      {nullptr, "C:\\ D:\\", {"Too many parameters - D:\\"}, {}},
      {"/Q", "C:\\", {"Invalid switch - /Q", "(Error occurred in environment variable)"}, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.arguments);
    ScopedEnvironment env;
    env.Set("DIRCMD", c.dircmd);
    const Listing listing = Run(c.arguments);
    EXPECT_EQ(listing.messages, c.messages);
    EXPECT_EQ(listing.lines, c.lines);
  }
}

TEST_F(DirTest, AppliesTheDircmdPresetBeforeItsOwnSwitches) {
  File("x.txt", 1);
  Folder("Sub");
  File("Sub/y.txt", 2);
  env_.Set("DIRCMD", "/B /S");
  EXPECT_EQ(Run("C:\\").lines,
            Join({InOrder("", {{"x.txt", "C:\\x.txt"}, {"Sub", "C:\\Sub"}}), {"C:\\SUB\\y.txt"}}));
  EXPECT_EQ(Run("C:\\/-S", k622).lines, InOrder("", {{"x.txt", "X.TXT"}, {"Sub", "SUB"}}));
  const Listing full = Run("C:\\/-b /-s");
  EXPECT_EQ(full.lines.size(), 3u + 2u + 2u + 2u);
}

TEST_F(DirTest, ListsHiddenEntriesOnlyWithA) {
  File(".profile", 5);
  File("seen.txt", 6);
  Folder(".git");
  File(".git/config", 7);
  const Listing plain = Run("C:\\/-s", k622);
  EXPECT_EQ(plain.lines,
            Join({Header(),
                  {" Directory of C:\\", "", "SEEN     TXT             6 01-01-00  12:00a",
                   "        1 file(s)              6 bytes", "<free>"}}));
  const Listing walked = Run("C:\\/s", k622);
  EXPECT_EQ(std::count(walked.lines.begin(), walked.lines.end(), " Directory of C:\\GIT~1"), 0);
  const Listing all = Run("C:\\/a /s", k622);
  EXPECT_NE(EntryFor(all, "PROFIL~1     "), "(no entry PROFIL~1     )");
  EXPECT_EQ(std::count(all.lines.begin(), all.lines.end(), " Directory of C:\\GIT~1"), 1);
  const Listing only_hidden = Run("C:\\/a:h /-s", k622);
  EXPECT_EQ(only_hidden.lines[only_hidden.lines.size() - 2],
            "        2 file(s)              5 bytes");
}

TEST_F(DirTest, GoesOnPastADirectoryItCannotRead) {
  Folder("Locked");
  File("Locked/secret.txt", 1);
  chmod(Host("Locked").c_str(), 0700);
  Folder("Open");
  File("Open/free.txt", 2);
  Stamp("Locked", kJan2000);
  Stamp("Open", kJan2000);
  // Readable but not searchable: the names are read, but every look at an entry fails, as
  // when the entries vanish between the reading of the folder and the look.
  Folder("Blind");
  File("Blind/gone.txt", 3);
  chmod(Host("Blind").c_str(), 0744);
  // The refusal needs a user other than the owner: a child that gave up root lists the tree.
  const auto [status, out] =
      RunInChild("C:\\/a /s", [] { return setgid(65534) == 0 && setuid(65534) == 0; });
  ASSERT_EQ(status, 0);
  const std::vector<std::string> lines = Lines(out);
  // Each folder it could not read (or whose entries it could not look at) is said once.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "MESSAGE Access denied - C:\\LOCKED"), 1) << out;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "MESSAGE Access denied - C:\\BLIND"), 1) << out;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "LOCKED       <DIR>         01-01-00  12:00a"),
            lines.end())
      << out;
  EXPECT_EQ(std::find(lines.begin(), lines.end(), " Directory of C:\\LOCKED"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), " Directory of C:\\OPEN"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "FREE     TXT             2 01-01-00  12:00a"),
            lines.end());
  const auto blind = std::find(lines.begin(), lines.end(), " Directory of C:\\BLIND");
  ASSERT_NE(blind, lines.end());
  EXPECT_EQ(blind[4], "        2 file(s)              0 bytes");
  EXPECT_EQ(lines[lines.size() - 5], "Total files listed:");
}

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

// The parallel walk puts out exactly the listing of the walk on one thread, for every thread
// count, tree shape and switch set, messages for unreadable folders included. The trees are
// large enough for workers to start.
TEST_F(DirTest, ListsTheSameBytesOnAnyNumberOfThreads) {
  const auto files = [&](const std::string& folder, int count, const std::string& stem) {
    for (int i = 0; i < count; ++i) {
      // Short names, long names that need a "~N" tail, hidden names and several sizes.
      const std::string name = i % 7 == 0   ? "." + stem + std::to_string(i)
                               : i % 3 == 0 ? stem + " number " + std::to_string(i) + ".text"
                                            : stem.substr(0, 3) + std::to_string(i) + ".TXT";
      File(folder + "/" + name, (i * 37) % 5000, kJan2000 + i * 3600);
    }
  };
  struct Shape {
    const char* name;
    std::function<void(const std::string&)> build;
    std::vector<const char*> more;  // switch sets for this shape alone
  };
  const Shape shapes[] = {
      {"wide",  // folders beyond what a worker takes, among many small ones
       [&](const std::string& top) {
         Folder(top);
         for (int i = 0; i < 3; ++i) {
           Folder(top + "/big" + std::to_string(i));
           files(top + "/big" + std::to_string(i), 8500, "wide");
         }
         for (int i = 0; i < 60; ++i) {
           Folder(top + "/sub" + std::to_string(i));
           files(top + "/sub" + std::to_string(i), 150, "sub");
         }
       },
       // A wide folder listed on its own, whose entries are looked at on several threads.
       {"\\big0 /a", "\\big1\\*.TXT /o-e", "\\big2 /b /l"}},
      {"deep",  // a chain with a side folder at every level
       [&](const std::string& top) {
         std::string way = top;
         Folder(way);
         for (int level = 0; level < 1800; ++level) {
           way += "/l";  // short, so that every path stays within what the system takes
           Folder(way);
           Folder(way + "/side");
           files(way, 6, "chain");
           files(way + "/side", 2, "side");
         }
       },
       {}},
      {"bushy",
       [&](const std::string& top) {
         Folder(top);
         for (int a = 0; a < 10; ++a) {
           const std::string one = top + "/branch" + std::to_string(a);
           Folder(one);
           files(one, 20, "br");
           for (int b = 0; b < 10; ++b) {
             const std::string two = one + "/Twig Of Many Letters " + std::to_string(b);
             Folder(two);
             files(two, 180, "leaf");
           }
         }
       },
       {}},
  };
  for (const Shape& shape : shapes) shape.build(shape.name);
  // Folders that a user other than root cannot read, spread over the bushy tree.
  for (int a = 0; a < 10; a += 3) chmod(Host("bushy/branch" + std::to_string(a)).c_str(), 0700);
  chmod(Host("bushy/branch1/Twig Of Many Letters 4").c_str(), 0744);
  const char* const switch_sets[] = {"/s",       "/s /a",      "/s /ogn",    "/s /o-s /l",
                                     "/s /b /a", "\\*.TXT /s", "/s /ad /o-d"};
  for (const Shape& shape : shapes) {
    std::vector<const char*> sets(std::begin(switch_sets), std::end(switch_sets));
    sets.insert(sets.end(), shape.more.begin(), shape.more.end());
    for (const char* switches : sets) {
      for (const Personality personality : {k95, k622}) {
        const std::string arguments = std::string("C:\\") + shape.name + switches;
        SCOPED_TRACE(arguments + (personality == k622 ? " 6.22" : " 95"));
        const auto run = [&] {
          CollectingOutput output;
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
  }
  // As a user the folders refuse: the messages come in the same places on any thread count.
  const auto unprivileged = [] { return setgid(65534) == 0 && setuid(65534) == 0; };
  for (const char* switches : {"/s", "/s /b /ogn"}) {
    env_.Set("TALLYGAP_THREADS", "1");
    const auto [status, alone] = RunInChild(std::string("C:\\bushy") + switches, unprivileged);
    ASSERT_EQ(status, 0);
    EXPECT_NE(alone.find("MESSAGE Access denied - C:\\BUSHY\\BRANCH3"), std::string::npos);
    EXPECT_NE(alone.find("MESSAGE Access denied - C:\\BUSHY\\BRANCH1\\TWIGOF~5"), std::string::npos)
        << alone.substr(0, 2000);
    for (const char* threads : {"2", "8"}) {
      env_.Set("TALLYGAP_THREADS", threads);
      EXPECT_EQ(Lines(RunInChild(std::string("C:\\bushy") + switches, unprivileged).second),
                Lines(alone))
          << threads << " threads";
    }
  }
  // A wide folder whose entries cannot be looked at: said once, wherever the looks ran.
  chmod(Host("wide/big2").c_str(), 0744);
  for (const char* arguments : {"C:\\wide\\big2 /a", "C:\\wide /s"}) {
    env_.Set("TALLYGAP_THREADS", "1");
    const auto [status, alone] = RunInChild(arguments, unprivileged);
    EXPECT_NE(alone.find("MESSAGE Access denied - C:\\WIDE"), std::string::npos) << arguments;
    for (const char* threads : {"2", "8"}) {
      env_.Set("TALLYGAP_THREADS", threads);
      EXPECT_EQ(Lines(RunInChild(arguments, unprivileged).second), Lines(alone))
          << arguments << ", " << threads << " threads";
    }
  }
}

TEST_F(DirTest, NeverWalksIntoAFolderMountedInsideItself) {
  Folder("A");
  Folder("A/B");
  File("A/B/under.txt", 1);
  const std::string root = root_;
  const auto [status, out] = RunInChild("C:\\/a /s", [&root] {
    return unshare(CLONE_NEWNS) == 0 &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount(root.c_str(), (root + "/A/B").c_str(), nullptr, MS_BIND, nullptr) == 0;
  });
  if (status == 3) GTEST_SKIP() << "no bind mount in a private namespace here";
  ASSERT_EQ(status, 0);
  const std::vector<std::string> lines = Lines(out);
  std::vector<std::string> blocks;
  for (const std::string& line : lines) {
    if (line.rfind(" Directory of ", 0) == 0) blocks.push_back(line);
  }
  EXPECT_EQ(blocks, (std::vector<std::string>{" Directory of C:\\", " Directory of C:\\A"}));
  EXPECT_EQ(lines[lines.size() - 2], "        4 file(s)              0 bytes");
}

// A file system mounted inside the tree is listed as a folder but not walked into.
TEST_F(DirTest, StaysOnTheFileSystemItStartedOn) {
  Folder("Mounted");
  Folder("Plain");
  File("Plain/here.txt", 1);
  const std::string mount_point = Host("Mounted");
  const auto [status, out] = RunInChild("C:\\/a /s", [&mount_point] {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tallygap-test", mount_point.c_str(), "tmpfs", 0, "size=64k") != 0)
      return false;
    const int fd = open((mount_point + "/inside.txt").c_str(), O_CREAT | O_WRONLY, 0644);
    return fd >= 0 && close(fd) == 0;
  });
  if (status == 3) GTEST_SKIP() << "no tmpfs mount in a private namespace here";
  ASSERT_EQ(status, 0);
  const std::vector<std::string> lines = Lines(out);
  EXPECT_NE(EntryFor({out, lines, {}}, "MOUNTED "), "(no entry MOUNTED )") << out;
  std::vector<std::string> blocks;
  for (const std::string& line : lines) {
    if (line.rfind(" Directory of ", 0) == 0) blocks.push_back(line);
  }
  EXPECT_EQ(blocks, (std::vector<std::string>{" Directory of C:\\", " Directory of C:\\PLAIN"}));
  EXPECT_EQ(out.find("INSIDE"), std::string::npos) << out;
}

TEST_F(DirTest, LinksAndSpecialFilesNeverLeadTheWalkAstray) {
  File("file", 10);
  Link("tofile", "file");
  Link("dangling", "nowhere");
  Link("loop", "loop");
  Link("up", ".");
  ASSERT_EQ(mkfifo(Host("fifo").c_str(), 0644), 0);
  Folder("Sub");
  File("Sub/inner", 4);
  Link("Sub/back", "..");
  const Listing listing = Run("C:\\/a /s");
  EXPECT_TRUE(listing.messages.empty());
  EXPECT_EQ(EntryFor(listing, "TOFILE").substr(0, 26), "TOFILE                  10");
  EXPECT_EQ(EntryFor(listing, "DANGLING").substr(0, 26), "DANGLING                 0");
  EXPECT_EQ(EntryFor(listing, "LOOP").substr(0, 26), "LOOP                     0");
  EXPECT_EQ(EntryFor(listing, "FIFO").substr(0, 26), "FIFO                     0");
  EXPECT_EQ(EntryFor(listing, "UP ").substr(0, 20), "UP             <DIR>");
  EXPECT_EQ(EntryFor(listing, "BACK").substr(0, 20), "BACK           <DIR>");
  std::vector<std::string> blocks;
  for (const std::string& line : listing.lines) {
    if (line.rfind(" Directory of ", 0) == 0) blocks.push_back(line);
  }
  EXPECT_EQ(blocks, (std::vector<std::string>{" Directory of C:\\", " Directory of C:\\SUB"}));
  // Files: file, tofile, dangling, loop, fifo, Sub/inner; directories: up, Sub, Sub's . and
  // .., back.
  EXPECT_EQ(listing.lines[listing.lines.size() - 2], "         6 file(s)             24 bytes");
  EXPECT_EQ(listing.lines.back(), "         5 dir(s) <free>");
}

TEST_F(DirTest, ShowsUnprintableNamesWithStandInsAndKeepsTheColumns) {
  File("bad\x01name.txt", 1);
  File("\xff\xfe.bin", 2);
  File("tab\tname", 3);
  File("snow\xe2\x98\x83 man", 4);
  File("caf\xc3\xa9", 5);
  for (Personality personality : {k622, k95}) {
    const Listing listing = Run("C:\\/a /-s", personality);
    for (char c : listing.out) {
      const auto byte = static_cast<unsigned char>(c);
      ASSERT_TRUE(byte >= 0x20 || c == '\r' || c == '\n') << "control byte " << int(byte);
    }
    for (std::size_t i = 5; i < listing.lines.size() - 2; ++i) {
      EXPECT_EQ(listing.lines[i].find('-') + 1, personality == k622 ? 30u : 31u)
          << listing.lines[i];
    }
  }
  const Listing windows = Run("C:\\/a /-s", k95);
  EXPECT_EQ(EntryFor(windows, "BAD_NA~1 TXT"),
            "BAD_NA~1 TXT             1  01-01-00 12:00a bad_name.txt");
  EXPECT_EQ(EntryFor(windows, "__~1     BIN"),
            "__~1     BIN             2  01-01-00 12:00a __.bin");
  EXPECT_EQ(EntryFor(windows, "TAB_NA~1"), "TAB_NA~1                 3  01-01-00 12:00a tab_name");
  EXPECT_EQ(EntryFor(windows, "SNOW_M~1"), "SNOW_M~1                 4  01-01-00 12:00a snow_ man");
  EXPECT_EQ(EntryFor(windows, "CAF\x90"), "CAF\x90                     5  01-01-00 12:00a caf\x82");
  // The short name shown reaches the file again.
  const Listing one = Run("C:\\BAD_NA~1.TXT/a /-s", k622);
  EXPECT_EQ(one.lines[5], "BAD_NA~1 TXT             1 01-01-00  12:00a");
}

TEST_F(DirTest, KeepsTheDateColumnForAFileOfTerabytes) {
  const int fd = open(Host("huge.dat").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  const bool made = ftruncate(fd, off_t{5497558138880}) == 0;  // 5 TiB, sparse
  close(fd);
  if (!made) GTEST_SKIP() << "the file system refuses a sparse file of 5 TiB";
  Stamp("huge.dat", kJan2000);
  File("small.dat", 1);
  const Listing dos = Run("C:\\/a /-s", k622);
  EXPECT_EQ(EntryFor(dos, "HUGE"), "HUGE     DAT 5497558138880 01-01-00  12:00a");
  EXPECT_EQ(dos.lines[dos.lines.size() - 2], "        2 file(s) 5,497,558,138,881 bytes");
  const Listing windows = Run("C:\\/a /-s", k95);
  EXPECT_EQ(EntryFor(windows, "HUGE"), "HUGE     DAT 5497558138880  01-01-00 12:00a huge.dat");
  EXPECT_EQ(EntryFor(windows, "SMALL"), "SMALL    DAT             1  01-01-00 12:00a small.dat");
}

TEST_F(DirTest, StopsEarlyWhenInterrupted) {
  Folder("many");
  for (int i = 0; i < 5000; ++i) File("many/f" + std::to_string(i), 0);
  volatile std::sig_atomic_t interrupted = 1;
  const Listing stopped = Run("C:\\MANY/a /-s", k95, &interrupted);
  EXPECT_LT(stopped.lines.size(), 4100u);
  EXPECT_EQ(std::count_if(
                stopped.lines.begin(), stopped.lines.end(),
                [](const std::string& line) { return line.find("file(s)") != std::string::npos; }),
            0);
  interrupted = 0;
  const Listing whole = Run("C:\\MANY/a /-s", k95, &interrupted);
  EXPECT_EQ(whole.lines[whole.lines.size() - 2], "     5,000 file(s)              0 bytes");
}

long OpenDescriptors() {
  const auto entries = std::filesystem::directory_iterator("/proc/self/fd");
  return std::distance(std::filesystem::begin(entries), std::filesystem::end(entries));
}

// The number of the error the listing raises, 0 for none.
int ErrorOf(CommandContext& context, std::string_view line) {
  try {
    Dir(context, line);
  } catch (const DosError& raised) {
    return raised.number;
  }
  return 0;
}

// A redirect file that fills up part way through the walk: the error goes on to the caller
// and every folder the walk had open is closed again.
TEST_F(DirTest, OutputThatFailsPartWayLeavesNoFolderOpen) {
  class FullDisk : public CommandOutput {
   public:
    void Out(std::string_view) override { throw DosError(kDiskFull); }
    void Message(std::string_view) override {}
  };
  Folder("One");
  Folder("One/Two");
  const std::string long_name(240, 'n');  // 4,000 lines of them pass the 1 MiB the walk holds
  for (int i = 0; i < 4000; ++i) File("One/Two/" + long_name + std::to_string(i), 0);
  const auto before = OpenDescriptors();
  FullDisk output;
  CommandContext context{drives_, k95, output, nullptr};
  EXPECT_EQ(ErrorOf(context, "C:\\/a /s"), kDiskFull);
  EXPECT_EQ(OpenDescriptors(), before);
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

TEST_F(DirTest, TakesQuotedTargetsAndSwitchesRightAfterThem) {
  Folder("My Files");
  File("My Files/a b.txt", 12);
  const Listing listing = Run("\"C:\\MY FILES\"/a /-w /-p /-o /-b /-s");
  EXPECT_TRUE(listing.messages.empty());
  EXPECT_EQ(listing.lines[3], " Directory of C:\\MYFILE~1");
  const std::string entry = "AB~1     TXT            12  01-01-00 12:00a a b.txt";
  EXPECT_EQ(EntryFor(listing, "AB~1"), entry);
  EXPECT_EQ(EntryFor(Run("C:\\MYFILE~1\\AB*.*/a /-s"), "AB~1"), entry);
}

TEST_F(DirTest, SortsListsBareAndLowerCases) {
  File("b.txt", 2);
  File("a.txt", 3);
  File("c.dat", 1);
  Folder("Sub");
  File("Sub/d.txt", 4);
  EXPECT_EQ(Run("C:\\/B /ON").lines, (std::vector<std::string>{"a.txt", "b.txt", "c.dat", "Sub"}));
  EXPECT_EQ(Run("C:\\/B /OGN", k622).lines,
            (std::vector<std::string>{"SUB", "A.TXT", "B.TXT", "C.DAT"}));
  EXPECT_EQ(Run("C:\\*.TXT/B /O-S /L", k622).lines, (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(Run("C:\\*.TXT/B /S /ON", k622).lines,
            (std::vector<std::string>{"C:\\A.TXT", "C:\\B.TXT", "C:\\SUB\\D.TXT"}));
  const Listing lower = Run("C:\\A.TXT/L", k622);
  EXPECT_EQ(lower.lines[5], "a        txt             3 01-01-00  12:00a");
}

// The heading names the folder listed by the short names of its components, also when the
// target is a file in it.
TEST_F(DirTest, HeadsTheListingWithTheShortNamesOfItsFolder) {
  Folder("Long Folder");
  Folder("Long Folder/Inner Part");
  File("Long Folder/Inner Part/a.txt", 5);
  File("b.txt", 2);
  const auto heading = [&](const std::string& target) {
    const Listing listing = Run(target + " /a /-w /-p /-o /-b /-s");
    EXPECT_TRUE(listing.messages.empty()) << target << ": " << listing.out;
    return listing.lines.size() > 3 ? listing.lines[3] : listing.out;
  };
  const std::string folder = " Directory of C:\\LONGFO~1\\INNERP~1";
  EXPECT_EQ(heading("\"C:\\LONG FOLDER\\INNER PART\""), folder);
  EXPECT_EQ(heading("C:\\LONGFO~1\\innerp~1\\A.TXT"), folder);
  EXPECT_EQ(heading("C:\\LONGFO~1\\INNERP~1\\*.TXT"), folder);
  EXPECT_EQ(heading("C:\\B.TXT"), " Directory of C:\\");
}

TEST(ParseDirArguments, ReadsPresetThenArguments) {
  const DirArguments listing = ParseDirArguments("", "C:\\DATA/a /-w /-p /-o /-b /s");
  EXPECT_TRUE(listing.errors.empty());
  EXPECT_EQ(listing.target, "C:\\DATA");
  EXPECT_TRUE(listing.switches.subdirectories);
  EXPECT_EQ(listing.switches.excluded, 0u);
  EXPECT_EQ(listing.switches.order, "");

  const DirArguments quoted = ParseDirArguments("/O /S /B", "\"C:\\MY FILES/X\"/a /-S /-b");
  EXPECT_EQ(quoted.target, "C:\\MY FILES/X");
  EXPECT_FALSE(quoted.switches.subdirectories);
  EXPECT_FALSE(quoted.switches.bare);
  EXPECT_EQ(quoted.switches.order, "GN");

  const DirArguments attributes = ParseDirArguments("", "/A:H-D /o:-d");
  EXPECT_EQ(attributes.target, "");
  EXPECT_EQ(attributes.switches.required, unsigned{kAttributeHidden});
  EXPECT_EQ(attributes.switches.excluded, unsigned{kAttributeDirectory});
  EXPECT_EQ(attributes.switches.order, "-D");

  EXPECT_EQ(ParseDirArguments("", "/A /-A").switches.excluded,
            unsigned{kAttributeHidden | kAttributeSystem});
  EXPECT_EQ(ParseDirArguments("", "C:\\ /A--H").errors,
            std::vector<std::string>{"Invalid switch - /A--H"});
  EXPECT_EQ(ParseDirArguments("", "/O:X").errors,
            std::vector<std::string>{"Invalid switch - /O:X"});
  EXPECT_TRUE(ParseDirArguments("", "/?").switches.help);
}

}  // namespace
}  // namespace host
