// Temporary trees, scoped environment variables and raised error numbers for the host tests.
#include "support/temp_tree.h"

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "host/dos_error.h"

namespace test_support {

namespace fs = std::filesystem;

TempTree::TempTree(std::string_view prefix) {
  std::string pattern = "/tmp/tallygap-" + std::string(prefix) + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed: " + pattern);
  root_ = pattern;
  chmod(root_.c_str(), 0755);
}

TempTree::~TempTree() {
  // A folder a test made unreadable is opened up first, so that nothing in it stays behind.
  std::error_code error;
  chmod(root_.c_str(), 0700);
  for (auto it = fs::recursive_directory_iterator(root_, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_directory(error) && !it->is_symlink(error)) chmod(it->path().c_str(), 0700);
  }
  fs::remove_all(root_, error);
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
