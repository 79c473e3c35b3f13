// The tmux server of a test, driven through its command line.
#include "support/tmux.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <thread>

#include "support/child_process.h"

namespace test_support {

bool Tmux::Available() {
  return RunChild({.argv = {"tmux", "-V"}}).status == 0;
}

// Stop has to run while socket_ still names the old server, since Command addresses the server
// through it.
void Tmux::SetSocket(std::string socket) {
  Stop();
  socket_ = std::move(socket);
}

void Tmux::Stop() {
  if (socket_.empty()) return;
  Command({"kill-server"});
  socket_.clear();
}

std::string Tmux::Command(std::vector<std::string> args) {
  // These are options of tmux itself, so they go ahead of the subcommand that args begins with.
  args.insert(args.begin(), {"tmux", "-S", socket_, "-f", "/dev/null"});
  return RunChild({.argv = std::move(args)}).out;
}

void Tmux::Keys(const std::string& keys) {
  Command({"send-keys", keys});
}

void Tmux::Type(const std::string& line) {
  // With -l the text is sent literally, so a line reading "Enter" is typed as five letters; the
  // key itself needs the separate call.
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
  // Missing rows become empty strings, so callers may index 0 to 24 even when the capture came
  // back short or empty.
  rows.resize(25);
  return rows;
}

std::string Tmux::Row(int row, bool colours) {
  const std::string screen = Screen(colours);
  std::size_t start = 0;
  // Each pass moves start beyond one line end: row 3 takes two passes, row 1 none. A screen with
  // too few rows leaves npos, answered with an empty string.
  for (int i = 1; i < row && start != std::string::npos; ++i) {
    start = screen.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos) return {};
  // On a last row without a line end, find gives npos; the count is then larger than what is left
  // and substr stops at the end.
  return screen.substr(start, screen.find('\n', start) - start);
}

std::string Tmux::Format(const std::string& format) {
  std::string value = Command({"display-message", "-p", format});
  if (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

pid_t Tmux::PanePid() {
  // std::stol throws when the format comes back empty, so the pane must exist.
  return static_cast<pid_t>(std::stol(Format("#{pane_pid}")));
}

std::string Tmux::TerminalSize() {
  std::string size = RunChild({.argv = {"stty", "-F", Format("#{pane_tty}"), "size"}}).out;
  if (!size.empty() && size.back() == '\n') size.pop_back();
  return size;
}

bool Tmux::WaitUntil(const std::function<bool()>& done) {
  // 400 pauses of 50 ms make the 20 seconds, plus the time done itself takes; the last pause is
  // followed by one more check.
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

// The thread starts inside the constructor and uses the mutex, the list and the stop flag at once,
// which is why watcher_ is declared last in the class. The Tmux passed in must outlive this
// object.
SizeRequestsHonoured::SizeRequestsHonoured(Tmux& tmux, std::string file)
    : tmux_(tmux), file_(std::move(file)), watcher_([this] { Watch(); }) {}

SizeRequestsHonoured::~SizeRequestsHonoured() {
  stop_ = true;
  // Joining waits for the round in progress, so the thread is finished before the members it uses
  // are destroyed.
  watcher_.join();
}

std::vector<std::string> SizeRequestsHonoured::PipeCommand() const {
  return {"pipe-pane", "-O", "cat >> '" + file_ + "'"};
}

std::vector<std::string> SizeRequestsHonoured::Requests() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void SizeRequestsHonoured::Watch() {
  static const std::regex kRequest("\x1b\\[8;([0-9]+);([0-9]+)t");
  // Each round rereads the whole file, and this offset keeps earlier requests from being answered
  // twice. It relies on the file only growing, as the appending cat makes it.
  std::size_t handled = 0;  // the file up to the end of the last request answered
  while (!stop_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(file_, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.size() <= handled) continue;
    std::smatch match;
    // A request still cut in two is found whole in a later round.
    auto from = bytes.cbegin() + static_cast<std::ptrdiff_t>(handled);
    while (std::regex_search(from, bytes.cend(), match, kRequest)) {
      from = match[0].second;
      handled = static_cast<std::size_t>(from - bytes.cbegin());
      {
        // Noted first: whoever sees the new size finds its request among these.
        const std::lock_guard<std::mutex> lock(mutex_);
        // The request gives rows first: "8;50;132" is noted as "132 x 50" and resizes to -x 132 -y
        // 50. The lock ends before the tmux command runs, so Requests does not wait for a child
        // process.
        requests_.push_back(match[2].str() + " x " + match[1].str());
      }
      tmux_.Command({"resize-window", "-x", match[2].str(), "-y", match[1].str()});
    }
  }
}

}  // namespace test_support
