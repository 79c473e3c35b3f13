// Running a program as a child of a test: standard input from /dev/null, standard output and
// standard error caught, and a time limit after which the child is killed.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace test_support {

struct ChildOptions {
  /// The program and its arguments; a program name without "/" is looked up on PATH.
  std::vector<std::string> argv{};
  /// The child's environment; the test's own when not given.
  const std::vector<std::string>* environment = nullptr;
  /// When set, standard output goes to this existing file instead of being caught.
  std::string out_file{};
  /// Standard output is a raw pseudo-terminal, so its bytes arrive unchanged.
  bool out_terminal = false;
  /// When set, the child writes its process id there before the program starts.
  std::string pid_file{};
  int time_limit_seconds = 60;
  /// The most descriptors the child may open; 0 leaves the limit as it is.
  unsigned long descriptor_limit = 0;
  /// The child gives up root and runs as the user nobody.
  bool as_nobody = false;
  /// When 0 or more, the largest file the child may write, as `ulimit -f` sets it: SIGXFSZ
  /// stays at its default, so a program that does not ignore it is ended by it.
  long file_size_limit = -1;
};

struct ChildResult {
  int status = -1;  // the exit status; -1 when the child did not exit
  int signal = 0;   // the signal that ended it, 0 for none
  bool timed_out = false;
  std::string out;
  std::string err;
};

ChildResult RunChild(const ChildOptions& options);

/// A child started in the background, its standard output and standard error written into
/// files a test can read while it runs. Killed and waited for when it goes, if still running.
class BackgroundChild {
 public:
  BackgroundChild(const ChildOptions& options, std::string out_file, std::string err_file);
  ~BackgroundChild();
  BackgroundChild(const BackgroundChild&) = delete;
  BackgroundChild& operator=(const BackgroundChild&) = delete;

  pid_t pid() const { return pid_; }
  const std::string& out_file() const { return out_file_; }
  const std::string& err_file() const { return err_file_; }
  /// How the child ended, as waitpid says it; killed once the time limit has passed.
  int Wait();
  bool timed_out() const { return timed_out_; }

 private:
  std::string out_file_;
  std::string err_file_;
  int time_limit_seconds_;
  pid_t pid_ = -1;
  int status_ = -1;
  bool ended_ = false;
  bool timed_out_ = false;
};

}  // namespace test_support
