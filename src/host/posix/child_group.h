// A program the interpreter runs, in a process group of its own: the signals that end a run
// end the whole group too, and a program that uses the terminal gets it as the foreground.
#pragma once

#include <sys/types.h>

#include <csignal>

namespace host {

/// While it lives, SIGINT, SIGTERM and SIGHUP are only noted (without restarting calls, so a
/// wait sees them at once) and SIGQUIT is ignored; afterwards the old handlers are back and
/// a noted signal is raised again, so it reaches the process as if it had come just then.
class ChildSignals {
 public:
  ChildSignals();
  ~ChildSignals();
  ChildSignals(const ChildSignals&) = delete;
  ChildSignals& operator=(const ChildSignals&) = delete;

  /// The signal noted so far; 0 while none came.
  static int received();

 private:
  struct sigaction old_[4]{};
};

/// The child's group, ended on a noted signal: the signal itself first, SIGKILL when the
/// group is still there a little later (an interactive shell ignores SIGTERM and SIGINT).
class ChildGroup {
 public:
  explicit ChildGroup(pid_t pid) : pid_(pid) {}
  /// Passes a noted signal on; call often while the child runs.
  void Tick();
  /// True once the group has been told to end.
  bool ending() const { return signalled_; }
  /// Waits for the child, passing signals on. Returns its wait status.
  int Wait();

 private:
  pid_t pid_;
  bool signalled_ = false;
  bool killed_ = false;
  long long signalled_at_ms_ = 0;
};

/// The terminal's foreground given to the child's group and taken back afterwards, when this
/// process has the terminal in the foreground (standard input a terminal); nothing otherwise.
class TerminalForeground {
 public:
  /// Called before the fork: whether there is a terminal to hand over.
  TerminalForeground();
  /// In the child, before exec (async-signal-safe), and in the parent after the fork.
  void GiveTo(pid_t group) const;
  /// In the parent after the child has ended.
  ~TerminalForeground();
  TerminalForeground(const TerminalForeground&) = delete;
  TerminalForeground& operator=(const TerminalForeground&) = delete;

  bool active() const { return tty_ >= 0; }

 private:
  int tty_ = -1;
  pid_t own_group_ = 0;
};

}  // namespace host
