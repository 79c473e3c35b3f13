// DIR against temporary trees: the fixture and the helpers the tests of the listing and of
// the parallel walk share.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/commands/dos_commands.h"
#include "host/dos_error.h"
#include "host/files/drive_table.h"
#include "host/names/short_names.h"
#include "host/posix/write_all.h"
#include "support/temp_tree.h"

namespace host::dir_testing {

inline constexpr Personality k622 = Personality::kMsDos622;
inline constexpr Personality k95 = Personality::kWindows95;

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
inline std::vector<std::string> Lines(const std::string& out) {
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

inline std::vector<std::string> Header() {
  return {"", " Volume in drive C has no label", " Volume Serial Number is XXXX-XXXX"};
}

inline std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

using test_support::ScopedEnvironment;

inline constexpr std::int64_t kJan2000 = 946684800;  // 01-01-00 12:00a UTC

// Runs `produce` in a child process after `prepare()` (false: the child cannot be prepared,
// status 3); gives the child's exit status (128 and the signal for one that a signal ended, -1
// when none could be started) and the text produced.
template <typename Prepare, typename Produce>
std::pair<int, std::string> TextOfChild(Prepare prepare, Produce produce) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {-1, ""};
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    if (!prepare()) _exit(3);
    _exit(WriteAll(pipe_fds[1], produce()) ? 0 : 4);
  }
  close(pipe_fds[1]);
  std::string out;
  char buffer[4096];
  // A read or a wait that a signal interrupts is no end of the child's output.
  for (;;) {
    const ssize_t got = read(pipe_fds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    out.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipe_fds[0]);
  int status = -1;
  if (child < 0) return {-1, out};
  pid_t waited;
  while ((waited = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
  }
  if (waited != child) return {-1, out};
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), out};
}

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
    return TextOfChild(prepare, [&] {
      CollectingOutput output;
      CommandContext context{drives_, k622, output, nullptr};
      Dir(context, arguments);
      for (const std::string& message : output.messages)
        output.out += "MESSAGE " + message + "\r\n";
      return output.out;
    });
  }

  test_support::TempTree tree_{"dir"};
  const std::string root_ = tree_.root();
  DriveTable drives_;
  ScopedEnvironment env_;
};

// The listing without its last line when that gives the free space.
inline std::string WithoutFreeSpace(const std::string& out) {
  const std::size_t free = out.rfind(" bytes free\r\n");
  if (free == std::string::npos || free + 13 != out.size()) return out;
  const std::size_t start = out.rfind("\r\n", free);
  return out.substr(0, start == std::string::npos ? 0 : start);
}

// The entry line of a listing whose name field begins with prefix.
inline std::string EntryFor(const Listing& listing, std::string_view prefix) {
  for (const std::string& line : listing.lines) {
    if (line.compare(0, prefix.size(), prefix) == 0 && line.size() >= 43) return line;
  }
  return "(no entry " + std::string(prefix) + ")";
}

inline long OpenDescriptors() {
  const auto entries = std::filesystem::directory_iterator("/proc/self/fd");
  return std::distance(std::filesystem::begin(entries), std::filesystem::end(entries));
}

// The number of the error the listing raises, 0 for none.
inline int ErrorOf(CommandContext& context, std::string_view line) {
  try {
    Dir(context, line);
  } catch (const DosError& raised) {
    return raised.number;
  }
  return 0;
}

}  // namespace host::dir_testing
