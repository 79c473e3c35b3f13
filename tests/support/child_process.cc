// Running a program as a child of a test, its output caught through pipes read side by side.
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

// Starts programs by fork and exec and reports how they ended. RunChild blocks: it reads both
// output streams together until they close or the time is up, then collects the status.
// BackgroundChild returns at once with the output going to files, and its Wait or destructor
// collects the child later. Both build the argument and environment arrays before the fork and
// hand over to ExecChild, which sets up the streams and limits in the child.
extern char** environ;

namespace test_support {
namespace {

// The pointers lead into the caller's strings, which must stay alive and unchanged until exec. The
// closing null marks the end of the array for execvpe.
std::vector<char*> Pointers(const std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (const std::string& word : words) pointers.push_back(const_cast<char*>(word.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

/// A pseudo-terminal in raw mode: the side to read in `fds[0]`, the child's in `fds[1]`.
bool OpenTerminal(int fds[2]) {
  fds[0] = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fds[0] < 0) return false;
  if (grantpt(fds[0]) == 0 && unlockpt(fds[0]) == 0) {
    fds[1] = open(ptsname(fds[0]), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    if (fds[1] >= 0 && tcgetattr(fds[1], &raw) == 0) {
      // Without raw mode the terminal would turn each line feed written into CR LF.
      cfmakeraw(&raw);
      if (tcsetattr(fds[1], TCSANOW, &raw) == 0) return true;
    }
    if (fds[1] >= 0) close(fds[1]);
  }
  close(fds[0]);
  return false;
}

// In the child: standard input from /dev/null, the streams given and no other descriptor,
// the limits set, then the program. Only async-signal-safe calls; the vectors were made
// before the fork.
[[noreturn]] void ExecChild(const ChildOptions& options, char** argv, char** envp, int out_fd,
                            int err_fd) {
  const int null = open("/dev/null", O_RDONLY);
  if (null >= 0) dup2(null, STDIN_FILENO);
  // The copies made by dup2 lack the close-on-exec flag, so they stay open in the program while
  // the originals go.
  dup2(out_fd, STDOUT_FILENO);
  dup2(err_fd, STDERR_FILENO);
  // Descriptors the test runner left open would count against the limits below.
  close_range(3, ~0U, 0);
  if (!options.pid_file.empty()) {
    const int pid_fd = open(options.pid_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The digits are filled in from the right end: 1234 lands in places 12 to 15, length is 4, and
    // the write starts at digits + 12. This comes before the limits and the change of user, so
    // neither can hinder it.
    char digits[16];
    int length = 0;
    for (pid_t own = getpid(); own > 0 && length < 16; own /= 10) {
      digits[15 - length++] = static_cast<char>('0' + own % 10);
    }
    if (pid_fd >= 0 && write(pid_fd, digits + 16 - length, static_cast<std::size_t>(length)) < 0) {
      _exit(126);
    }
    if (pid_fd >= 0) close(pid_fd);
  }
  if (options.descriptor_limit != 0) {
    const rlimit limit{options.descriptor_limit, options.descriptor_limit};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
  }
  // The group goes first, because after setuid the process may no longer change it.
  if (options.as_nobody && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
  if (options.file_size_limit >= 0) {
    // An ignored signal stays ignored across exec, so the default has to be put back here.
    signal(SIGXFSZ, SIG_DFL);
    const auto most = static_cast<rlim_t>(options.file_size_limit);
    const rlimit limit{most, most};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
  }
  // execvpe returns only on failure. Status 127 then means the program could not be started, 126
  // that a step before it failed.
  execvpe(argv[0], argv, options.environment != nullptr ? envp : environ);
  _exit(127);
}

}  // namespace

ChildResult RunChild(const ChildOptions& options) {
  ChildResult result;
  // A child that cannot be started leaves the result at its defaults: status -1, signal 0 and no
  // text.
  if (options.argv.empty()) return result;
  std::vector<char*> argv = Pointers(options.argv);
  std::vector<char*> envp;
  if (options.environment != nullptr) envp = Pointers(*options.environment);
  int out[2];
  int err[2];
  if (!(options.out_terminal ? OpenTerminal(out) : pipe2(out, O_CLOEXEC) == 0)) return result;
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return result;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    const int out_fd = options.out_file.empty() ? out[1] : open(options.out_file.c_str(), O_WRONLY);
    ExecChild(options, argv.data(), envp.data(), out_fd, err[1]);
  }
  // The parent must give up its write ends, or the reads below would not come to an end when the
  // child closes its own.
  close(out[1]);
  close(err[1]);
  if (pid < 0) {
    close(out[0]);
    close(err[0]);
    return result;
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.time_limit_seconds);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* texts[2] = {&result.out, &result.err};
  int open_pipes = 2;
  while (open_pipes > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    // An interrupted poll goes round again with the time left worked out afresh.
    if (poll(fds, 2, static_cast<int>(left.count())) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      // A read error other than EINTR also ends the stream: a pseudo-terminal reports EIO, not 0,
      // once the child's side is closed. The -1 put into fds makes poll pass over that entry.
      if (n > 0) {
        texts[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed at the time limit gives status -1 and signal 9.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return result;
}

BackgroundChild::BackgroundChild(const ChildOptions& options, std::string out_file,
                                 std::string err_file)
    : out_file_(std::move(out_file)),
      err_file_(std::move(err_file)),
      time_limit_seconds_(options.time_limit_seconds) {
  if (options.argv.empty()) return;
  std::vector<char*> argv = Pointers(options.argv);
  std::vector<char*> envp;
  if (options.environment != nullptr) envp = Pointers(*options.environment);
  const int out = open(out_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int err = open(err_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out >= 0 && err >= 0) {
    pid_ = fork();
    if (pid_ == 0) ExecChild(options, argv.data(), envp.data(), out, err);
  }
  if (out >= 0) close(out);
  if (err >= 0) close(err);
}

BackgroundChild::~BackgroundChild() {
  // After Wait has collected the child, its process id may belong to another process, so it must
  // not be signalled.
  if (pid_ <= 0 || ended_) return;
  kill(pid_, SIGKILL);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

// The time limit counts from this call, not from the start of the child. Later calls give the
// stored status again, and a child that was not started gives -1.
int BackgroundChild::Wait() {
  if (pid_ <= 0) return -1;
  if (ended_) return status_;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(time_limit_seconds_);
  for (;;) {
    const pid_t done = waitpid(pid_, &status_, WNOHANG);
    if (done == pid_ || (done < 0 && errno != EINTR)) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      timed_out_ = true;
      kill(pid_, SIGKILL);
      // The killed child still has to be collected; status_ then normally shows SIGKILL.
      while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ended_ = true;
  return status_;
}

}  // namespace test_support
