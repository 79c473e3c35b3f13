// A tmux server of a test's own, on a socket of its own: programs run in its one pane of a
// real terminal, keys sent as a user types them, the pane read back as text.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

class Tmux {
 public:
  Tmux() = default;
  explicit Tmux(std::string socket) : socket_(std::move(socket)) {}
  ~Tmux() { Stop(); }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  static bool Available();

  /// A new socket for the next server; the one before is stopped first.
  void SetSocket(std::string socket);
  const std::string& socket() const { return socket_; }
  /// Kills the server, when there is one; commands need a socket again afterwards.
  void Stop();

  /// One tmux command line on this server, without a configuration file; its standard output.
  std::string Command(std::vector<std::string> args);

  /// Keys by tmux's names ("Enter", "F2", "C-c").
  void Keys(const std::string& keys);
  /// The text typed into the pane, then Enter.
  void Type(const std::string& line);

  /// What the pane shows, its rows ending in "\n"; with `colours` the colour sequences too.
  std::string Screen(bool colours = false);
  /// The pane's 25 rows (trailing blanks cut, as tmux gives them).
  std::vector<std::string> Rows();
  /// Row 1 to 25 of the pane.
  std::string Row(int row, bool colours = false);
  /// The value of a tmux format ("#{alternate_on}").
  std::string Format(const std::string& format);
  /// The process of the pane.
  pid_t PanePid();
  /// The size of the pane's terminal as its programs see it, "rows columns" ("24 80"); tmux
  /// gives it a moment after the window's.
  std::string TerminalSize();

  /// Polls until `done` holds (programs draw on their own time); false after 20 seconds,
  /// which only a loaded machine ever needs.
  static bool WaitUntil(const std::function<bool()>& done);
  /// Until the pane's rows pass the test: the whole screen is read each time, so a row is
  /// judged only once it is complete.
  bool WaitForRows(const std::function<bool(const std::vector<std::string>&)>& test);
  /// Until a row holds the text.
  bool WaitForText(const std::string& text);

 private:
  std::string socket_;
};

/// The pane as a terminal that honours the xterm window-size request (CSI 8 ; rows ; columns
/// t), which tmux itself ignores: what the pane's program writes reaches `file` through
/// pipe-pane (set up with PipeCommand before the program starts), and a thread resizes the
/// window to each size asked for, until this goes.
class SizeRequestsHonoured {
 public:
  SizeRequestsHonoured(Tmux& tmux, std::string file);
  ~SizeRequestsHonoured();
  SizeRequestsHonoured(const SizeRequestsHonoured&) = delete;
  SizeRequestsHonoured& operator=(const SizeRequestsHonoured&) = delete;

  /// The tmux command, for the same command line as the program's new-session, that copies
  /// the pane's output into the file.
  std::vector<std::string> PipeCommand() const;
  /// The sizes asked for so far, "columns x rows" each, in order.
  std::vector<std::string> Requests();

 private:
  void Watch();

  Tmux& tmux_;
  const std::string file_;
  std::mutex mutex_;
  std::vector<std::string> requests_;
  std::atomic<bool> stop_{false};
  std::thread watcher_;
};

}  // namespace test_support
