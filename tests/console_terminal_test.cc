// The full-screen console on a real terminal: console-smoke run under tmux on a private
// server, its screen read back as text and as colour sequences, keys sent as a user types them.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

const std::string kProgram = std::string(TALLYGAP_BINARY_DIR) + "/console-smoke";

// Runs a program (no shell) and returns its standard output, or nothing when it fails.
std::string RunProgram(const std::vector<std::string>& argv, int* status = nullptr) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    const int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) dup2(null_fd, STDERR_FILENO);  // tmux's notes while the test polls
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  close(pipe_fds[0]);
  int child_status = 0;
  waitpid(child, &child_status, 0);
  if (status != nullptr) *status = child_status;
  return out;
}

class ConsoleTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    RunProgram({"tmux", "-V"}, &status);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) GTEST_SKIP() << "tmux is not installed";
    char dir_template[] = "/tmp/tallygap-console-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    dir_ = dir_template;
    socket_ = dir_ + "/tmux";
  }

  void TearDown() override {
    if (dir_.empty()) return;
    Tmux({"kill-server"});
    unlink(socket_.c_str());
    unlink(Report().c_str());
    rmdir(dir_.c_str());
  }

  std::string Tmux(std::vector<std::string> args) {
    args.insert(args.begin(), {"tmux", "-S", socket_, "-f", "/dev/null"});
    return RunProgram(args);
  }

  // The size and the options are set before the program starts, so it never sees another
  // size; a dead pane stays readable. (This tmux stops when window-size is set before the
  // first session.)
  void Start(int width, int height, const std::string& term = "xterm-256color",
             const std::string& locale = "C.UTF-8") {
    Tmux({"start-server", ";", "set-option", "-g", "default-size",
          std::to_string(width) + "x" + std::to_string(height), ";", "set-option", "-g",
          "remain-on-exit", "on", ";", "new-session", "-d", "--", "env", "TERM=" + term,
          "LC_ALL=" + locale, kProgram, Report(), ";", "set-option", "-g", "window-size", "manual"});
  }

  // Everything the pane shows and what scrolled off it: tmux's note on a dead pane pushes the
  // first row into the history.
  std::string AllText() { return Tmux({"capture-pane", "-p", "-S", "-"}); }

  std::string Screen(bool colours = false) {
    return Tmux(colours ? std::vector<std::string>{"capture-pane", "-p", "-e"}
                        : std::vector<std::string>{"capture-pane", "-p"});
  }

  std::string Row(int row, bool colours = false) {
    const std::string screen = Screen(colours);
    std::size_t start = 0;
    for (int i = 1; i < row && start != std::string::npos; ++i) {
      start = screen.find('\n', start);
      if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos) return {};
    return screen.substr(start, screen.find('\n', start) - start);
  }

  std::string Format(const std::string& format) {
    std::string value = Tmux({"display-message", "-p", format});
    if (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }

  // Polls until `done` holds (the program draws on its own time); false after 20 seconds, which
  // only a loaded machine ever needs.
  static bool WaitUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 400; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
  }

  bool WaitForRow(int row, const std::string& prefix) {
    return WaitUntil([&] { return Row(row).rfind(prefix, 0) == 0; });
  }

  bool WaitForRowExactly(int row, const std::string& text) {
    return WaitUntil([&] { return Row(row) == text; });
  }

  // Where console-smoke writes its pid and how it ended.
  std::string Report() const { return dir_ + "/report"; }

  std::string ReportText() const {
    std::ifstream file(Report());
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  pid_t ProgramPid() {
    WaitUntil([&] { return ReportText().find('\n') != std::string::npos; });
    const std::string text = ReportText();
    return text.rfind("pid ", 0) == 0 ? static_cast<pid_t>(std::stol(text.substr(4))) : 0;
  }

  // How the program ended: "status N" or "signal N"; empty when it is still running.
  std::string WaitForEnd() {
    std::string end;
    WaitUntil([&] {
      const std::string text = ReportText();
      const std::size_t line = text.find('\n');
      end = line == std::string::npos ? "" : text.substr(line + 1);
      if (!end.empty() && end.back() == '\n') end.pop_back();
      return !end.empty();
    });
    return end;
  }

  std::string dir_;
  std::string socket_;
};

TEST_F(ConsoleTerminalTest, DrawsGlyphsAndColoursAndDecodesKeys) {
  Start(80, 25);
  ASSERT_TRUE(WaitForRow(1, "\u2554")) << Screen();
  EXPECT_EQ(Row(1), "\u2554\u2550\u2550\u2557 smoke \u2591\u2592\u2593 \u2264");
  EXPECT_EQ(Row(3), "         BLINK");
  EXPECT_EQ(Row(25), std::string(67, '.') + "end of row 25");
  EXPECT_EQ(Format("#{alternate_on}"), "1");
  // Yellow (14) on blue (1): the terminal's bright yellow and blue; white blinking on red.
  EXPECT_NE(Row(1, true).find("\x1b[93m\x1b[44m"), std::string::npos) << Row(1, true);
  EXPECT_NE(Row(3, true).find("\x1b[5m\x1b[97m\x1b[41mBLINK"), std::string::npos) << Row(3, true);

  struct Case {
    const char* key;
    const char* shown;
  } const cases[] = {
      {"Up", "key: 0 72"},    {"Down", "key: 0 80"},  {"Left", "key: 0 75"},
      {"Right", "key: 0 77"}, {"F2", "key: 0 60"},    {"Home", "key: 0 71"},
      {"M-a", "key: 0 30"},   {"M-c", "key: 0 46"},   {"M-n", "key: 0 49"},
      {"M-t", "key: 0 20"},   {"M-v", "key: 0 47"},   {"Enter", "key: 13"},
      {"BSpace", "key: 8"},   {"\u00e9", "key: 130"}, {"d", "key: 100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Tmux({"send-keys", c.key});
    EXPECT_TRUE(WaitForRowExactly(5, c.shown)) << Row(5);
  }
}

TEST_F(ConsoleTerminalTest, EscLeavesWithTheTerminalRestoredAndTheScreenInView) {
  Start(80, 25);
  ASSERT_TRUE(WaitForRow(1, "\u2554"));
  Tmux({"send-keys", "Escape"});
  ASSERT_EQ(WaitForEnd(), "status 0") << Screen();
  EXPECT_EQ(Format("#{alternate_on}"), "0");
  const std::string text = AllText();
  const std::string last_screen = "\u2554\u2550\u2550\u2557 smoke \u2591\u2592\u2593 \u2264\n\n"
                                  "         BLINK\n\nkey: 27\n" + std::string(18, '\n') +
                                  "bye\n" + std::string(67, '.') + "end of row 25\n";
  EXPECT_EQ(text.rfind(last_screen, 0), 0u) << text;
}

TEST_F(ConsoleTerminalTest, ChildProgramGetsTheTerminalAndTheScreenIsDrawnAgain) {
  Start(80, 25);
  ASSERT_TRUE(WaitForRow(1, "\u2554"));
  Tmux({"send-keys", "s"});
  ASSERT_TRUE(WaitUntil([&] {
    return Tmux({"capture-pane", "-p", "-a"}).find("Type EXIT to return\nchild ran\n") !=
           std::string::npos;
  })) << Tmux({"capture-pane", "-p", "-a"});
  ASSERT_TRUE(WaitForRow(1, "\u2554")) << Screen();
  EXPECT_EQ(Row(3), "         BLINK");
  EXPECT_EQ(Format("#{alternate_on}"), "1");
}

TEST_F(ConsoleTerminalTest, TooSmallTerminalIsRefusedInOneLine) {
  Start(70, 20);
  ASSERT_EQ(WaitForEnd(), "status 1") << Screen();
  const std::string text = AllText();
  EXPECT_EQ(text.rfind("TALLYGAP needs a terminal of at least 80 x 25 (this one is 70 x 20).\n\n", 0), 0u)
      << text;
}

TEST_F(ConsoleTerminalTest, TerminalThatCannotPlaceTheCursorIsRefusedInOneLine) {
  Start(80, 25, "dumb");
  ASSERT_EQ(WaitForEnd(), "status 1") << Screen();
  const std::string text = AllText();
  EXPECT_EQ(text.rfind("TALLYGAP cannot drive this terminal: TERM=dumb cannot place the cursor.\n\n", 0),
            0u)
      << text;
}

TEST_F(ConsoleTerminalTest, ResizedTerminalShowsANoticeThenTheScreenAgain) {
  Start(80, 25);
  ASSERT_TRUE(WaitForRow(1, "\u2554"));
  Tmux({"resize-window", "-x", "60", "-y", "20"});
  EXPECT_TRUE(WaitForRow(1, "Enlarge the terminal to at least 80 x 25.")) << Screen();
  Tmux({"resize-window", "-x", "100", "-y", "30"});
  EXPECT_TRUE(WaitForRow(1, "\u2554")) << Screen();
  EXPECT_EQ(Row(25), std::string(67, '.') + "end of row 25");
}

TEST_F(ConsoleTerminalTest, SignalsAndCrashesEndTheRunWithTheTerminalRestored) {
  struct Case {
    const char* name;
    int signal;        // sent to the program, when not 0
    const char* keys;  // typed otherwise
    const char* end;
    bool screen_kept;  // the last screen's text written out (not after a crash)
  } const cases[] = {
      {"SIGTERM", SIGTERM, "", "signal 15", true},
      {"SIGHUP", SIGHUP, "", "signal 1", true},
      {"Ctrl-C", 0, "C-c", "signal 2", true},
      {"a crash", 0, "!", "signal 6", false},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A server of its own for each round: a new one on the socket of a server still shutting
    // down could connect to the old one.
    socket_ = dir_ + "/tmux" + std::to_string(++round);
    Start(80, 25);
    ASSERT_TRUE(WaitForRow(1, "\u2554"));
    if (c.signal != 0) {
      ASSERT_EQ(kill(ProgramPid(), c.signal), 0);
    } else {
      Tmux({"send-keys", c.keys});
    }
    EXPECT_EQ(WaitForEnd(), c.end);
    EXPECT_EQ(Format("#{alternate_on}"), "0");
    EXPECT_EQ(AllText().find("end of row 25") != std::string::npos, c.screen_kept);
    Tmux({"kill-server"});
    unlink(socket_.c_str());
    unlink(Report().c_str());
  }
}

TEST_F(ConsoleTerminalTest, EightColourTerminalShowsBrightColoursBold) {
  Start(80, 25, "screen");
  ASSERT_TRUE(WaitForRow(1, "\u2554"));
  EXPECT_NE(Row(1, true).find("\x1b[1m\x1b[33m\x1b[44m"), std::string::npos) << Row(1, true);
}

TEST_F(ConsoleTerminalTest, AsciiLocaleGetsStandInsForBoxAndShade) {
  Start(80, 25, "xterm-256color", "C");
  ASSERT_TRUE(WaitForRow(1, "+--+")) << Screen();
  EXPECT_EQ(Row(1), "+--+ smoke ### <=");  // "≤" takes a second cell from the blanks
}

}  // namespace
