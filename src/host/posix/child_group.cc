// Process groups for the interpreter's children, signals passed on to them, and the terminal's
// foreground handed over and back.
#include "host/posix/child_group.h"

#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace host {
namespace {

volatile std::sig_atomic_t noted_signal = 0;

constexpr int kPassedOn[] = {SIGINT, SIGTERM, SIGHUP};
constexpr long long kKillAfterMs = 300;
constexpr long kTickNs = 20'000'000;

extern "C" void NoteSignal(int signal) {
  noted_signal = signal;
}

long long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// tcsetpgrp from a process outside the foreground stops it with SIGTTOU unless blocked.
void SetForeground(int tty, pid_t group) {
  sigset_t ttou;
  sigset_t old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &old);
  tcsetpgrp(tty, group);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

ChildSignals::ChildSignals() {
  noted_signal = 0;
  struct sigaction note {};
  note.sa_handler = NoteSignal;
  sigemptyset(&note.sa_mask);
  for (int i = 0; i < 3; ++i) sigaction(kPassedOn[i], &note, &old_[i]);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGQUIT, &ignore, &old_[3]);
}

ChildSignals::~ChildSignals() {
  for (int i = 0; i < 3; ++i) sigaction(kPassedOn[i], &old_[i], nullptr);
  sigaction(SIGQUIT, &old_[3], nullptr);
  if (const int signal = noted_signal; signal != 0) {
    noted_signal = 0;
    raise(signal);
  }
}

int ChildSignals::received() {
  return noted_signal;
}

void ChildGroup::Tick() {
  const int signal = ChildSignals::received();
  if (signal == 0) return;
  if (!signalled_) {
    signalled_ = true;
    signalled_at_ms_ = NowMs();
    kill(-pid_, signal);
    // A stopped group would never see it.
    kill(-pid_, SIGCONT);
  } else if (!killed_ && NowMs() - signalled_at_ms_ >= kKillAfterMs) {
    killed_ = true;
    kill(-pid_, SIGKILL);
  }
}

int ChildGroup::Wait() {
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (done < 0 && errno != EINTR) break;
    Tick();
    const timespec pause{0, kTickNs};
    nanosleep(&pause, nullptr);
  }
  // Whatever the child left in its group goes with it once the run is ending.
  if (signalled_) kill(-pid_, SIGKILL);
  return status;
}

TerminalForeground::TerminalForeground() {
  if (isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp()) {
    tty_ = STDIN_FILENO;
    own_group_ = getpgrp();
  }
}

void TerminalForeground::GiveTo(pid_t group) const {
  if (tty_ >= 0) SetForeground(tty_, group);
}

TerminalForeground::~TerminalForeground() {
  if (tty_ >= 0) SetForeground(tty_, own_group_);
}

}  // namespace host
