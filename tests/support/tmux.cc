// The tmux server of a test, driven through its command line.
#include "support/tmux.h"

#include <chrono>
#include <sstream>
#include <thread>

#include "support/child_process.h"

namespace test_support {

bool Tmux::Available() {
  return RunChild({.argv = {"tmux", "-V"}}).status == 0;
}

void Tmux::SetSocket(std::string socket) {
  // The old server must be stopped while socket_ still names it; after the assignment it could not
  // be reached.
  Stop();
  socket_ = std::move(socket);
}

void Tmux::Stop() {
  // Without a socket there is nothing to kill, so a second Stop, or the destructor after one, does
  // nothing.
  if (socket_.empty()) return;
  Command({"kill-server"});
  socket_.clear();
}

std::string Tmux::Command(std::vector<std::string> args) {
  args.insert(args.begin(), {"tmux", "-S", socket_, "-f", "/dev/null"});
  return RunChild({.argv = std::move(args)}).out;
}

void Tmux::Keys(const std::string& keys) {
  Command({"send-keys", keys});
}

void Tmux::Type(const std::string& line) {
  // With -l tmux sends the text as characters; without it, a line reading "F2" would press that
  // key. Enter has to be a key, so it goes separately.
  Command({"send-keys", "-l", line});
  Keys("Enter");
}

std::string Tmux::Screen(bool colours) {
  return colours ? Command({"capture-pane", "-p", "-e"}) : Command({"capture-pane", "-p"});
}

std::vector<std::string> Tmux::Rows() {
  std::vector<std::string> rows;
  std::istringstream text(Screen());
  for (std::string row; std::getline(text, row);) rows.push_back(row);
  // Short output is filled up with empty rows, so a test may index rows 0 to 24 even when tmux
  // printed nothing.
  rows.resize(25);
  return rows;
}

std::string Tmux::Row(int row, bool colours) {
  const std::string screen = Screen(colours);
  std::size_t start = 0;
  // Skips row - 1 line ends: for row 3, start lands behind the second one. A row beyond the output
  // gives an empty string.
  for (int i = 1; i < row && start != std::string::npos; ++i) {
    start = screen.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos) return {};
  return screen.substr(start, screen.find('\n', start) - start);
}

std::string Tmux::Format(const std::string& format) {
  std::string value = Command({"display-message", "-p", format});
  if (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

pid_t Tmux::PanePid() {
  // stol throws when tmux gives no number, as when no server answers.
  return static_cast<pid_t>(std::stol(Format("#{pane_pid}")));
}

bool Tmux::WaitUntil(const std::function<bool()>& done) {
  // 400 pauses of 50 ms make the 20 seconds, with the time spent in done on top. The check after
  // the loop covers the last pause.
  for (int i = 0; i < 400; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

bool Tmux::WaitForRows(const std::function<bool(const std::vector<std::string>&)>& test) {
  return WaitUntil([&] { return test(Rows()); });
}

bool Tmux::WaitForText(const std::string& text) {
  return WaitForRows([&](const std::vector<std::string>& rows) {
    for (const std::string& row : rows) {
      if (row.find(text) != std::string::npos) return true;
    }
    return false;
  });
}

}  // namespace test_support
