// Temporary trees, scoped environment variables and raised error numbers for the host tests.
#include "support/temp_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "host/dos_error.h"

namespace test_support {

TempTree::TempTree(std::string_view prefix) {
  std::string pattern = "/tmp/tallygap-" + std::string(prefix) + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed: " + pattern);
  root_ = pattern;
  chmod(root_.c_str(), 0755);
}

namespace {

std::vector<std::string> Names(int fd) {
  std::vector<std::string> names;
  if (DIR* dir = fdopendir(dup(fd))) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  return names;
}

// Removes what is below the folder open at fd, however deep: one folder open at a time and no
// long paths, so neither the descriptor limit nor the path limit stops it. A folder a test
// made unreadable is opened up first, so that nothing in it stays behind.
void EmptyFolder(int fd) {
  struct Level {
    std::vector<std::string> names;
    std::size_t next = 0;
  };
  constexpr int kFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int at = dup(fd);
  std::vector<Level> levels;
  if (at >= 0) levels.push_back({Names(at)});
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.names.size()) {
      levels.pop_back();
      if (levels.empty()) break;
      const int up = openat(at, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      close(at);
      at = up;
      if (at < 0) return;
      const Level& parent = levels.back();
      unlinkat(at, parent.names[parent.next - 1].c_str(), AT_REMOVEDIR);
      continue;
    }
    const std::string& name = level.names[level.next++];
    if (unlinkat(at, name.c_str(), 0) == 0) continue;
    // A folder the test locked is opened up to be emptied; when that fails, the open below
    // fails too and the name is left.
    if (fchmodat(at, name.c_str(), 0700, 0) != 0) continue;
    const int child = openat(at, name.c_str(), kFolder);
    if (child < 0) continue;
    close(at);
    at = child;
    levels.push_back({Names(at)});
  }
  if (at >= 0) close(at);
}

}  // namespace

TempTree::~TempTree() {
  chmod(root_.c_str(), 0700);
  const int root = open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (root >= 0) {
    EmptyFolder(root);
    close(root);
  }
  rmdir(root_.c_str());
}

std::string TempTree::Path(std::string_view relative) const {
  return relative.empty() ? root_ : root_ + "/" + std::string(relative);
}

void TempTree::Put(std::string_view relative, std::string_view bytes) const {
  std::ofstream(Path(relative), std::ios::binary) << bytes;
}

std::string TempTree::Get(std::string_view relative) const {
  std::ifstream in(Path(relative), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

ScopedEnvironment::~ScopedEnvironment() {
  for (const auto& [name, value] : saved_) {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
  tzset();
}

void ScopedEnvironment::Set(const std::string& name, const char* value) {
  if (!saved_.count(name)) {
    const char* old = getenv(name.c_str());
    saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
  }
  if (value)
    setenv(name.c_str(), value, 1);
  else
    unsetenv(name.c_str());
}

int ErrorOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const host::DosError& error) {
    return error.number;
  }
  return 0;
}

int ErrorWithFileLimit(std::size_t max_bytes, const std::function<void()>& operation) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{max_bytes, max_bytes};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(255);
    try {
      _exit(ErrorOf(operation) & 0xFF);
    } catch (...) {
      _exit(255);
    }
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return 255;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

}  // namespace test_support
