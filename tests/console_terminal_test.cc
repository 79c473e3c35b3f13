// The full-screen console on a real terminal: console-smoke run under tmux on a private
// server, its screen read back as text and as colour sequences, keys sent as a user types them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_tree.h"
#include "support/tmux.h"

namespace {

const std::string kProgram = std::string(TALLYGAP_BINARY_DIR) + "/console-smoke";

class ConsoleTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test_support::Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
    tmux_.SetSocket(dir_.Path("tmux"));
  }

  // The size and the options are set before the program starts, so it never sees another
  // size; a dead pane stays readable. (This tmux stops when window-size is set before the
  // first session.) `also` is a command run at once after the program's start, before the
  // pane's output is read.
  void Start(int width, int height, const std::string& term = "xterm-256color",
             const std::string& locale = "C.UTF-8", std::vector<std::string> also = {}) {
    if (!also.empty()) also.insert(also.begin(), ";");
    std::vector<std::string> command = {"start-server",
                                        ";",
                                        "set-option",
                                        "-g",
                                        "default-size",
                                        std::to_string(width) + "x" + std::to_string(height),
                                        ";",
                                        "set-option",
                                        "-g",
                                        "remain-on-exit",
                                        "on",
                                        ";",
                                        "new-session",
                                        "-d",
                                        "--",
                                        "env",
                                        "TERM=" + term,
                                        "LC_ALL=" + locale,
                                        kProgram,
                                        Report(),
                                        ";",
                                        "set-option",
                                        "-g",
                                        "window-size",
                                        "manual"};
    command.insert(command.end(), also.begin(), also.end());
    tmux_.Command(command);
  }

  // Everything the pane shows and what scrolled off it: tmux's note on a dead pane pushes the
  // first row into the history.
  std::string AllText() { return tmux_.Command({"capture-pane", "-p", "-S", "-"}); }

  std::string Screen(bool colours = false) { return tmux_.Screen(colours); }
  std::string Row(int row, bool colours = false) { return tmux_.Row(row, colours); }
  std::string Format(const std::string& format) { return tmux_.Format(format); }

  static bool WaitUntil(const std::function<bool()>& done) {
    return test_support::Tmux::WaitUntil(done);
  }

  bool WaitForRow(int row, const std::string& prefix) {
    return WaitUntil([&] { return Row(row).rfind(prefix, 0) == 0; });
  }

  bool WaitForRowExactly(int row, const std::string& text) {
    return WaitUntil([&] { return Row(row) == text; });
  }

  // Where console-smoke writes its pid and how it ended.
  std::string Report() const { return dir_.Path("report"); }

  std::string ReportText() const { return dir_.Get("report"); }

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

  test_support::TempTree dir_{"console"};
  test_support::Tmux tmux_;
};

TEST_F(ConsoleTerminalTest, DrawsGlyphsAndColoursAndDecodesKeys) {
  Start(80, 25);
  ASSERT_TRUE(WaitForRow(1, "\u2554")) << Screen();
  // Row 25 is drawn last: once it is whole, so is the frame.
  ASSERT_TRUE(WaitForRowExactly(25, std::string(67, '.') + "end of row 25")) << Screen();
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
      {"Up", "key: 0 72"},  {"Down", "key: 0 80"},  {"Left", "key: 0 75"}, {"Right", "key: 0 77"},
      {"F2", "key: 0 60"},  {"Home", "key: 0 71"},  {"M-a", "key: 0 30"},  {"M-c", "key: 0 46"},
      {"M-n", "key: 0 49"}, {"M-t", "key: 0 20"},   {"M-v", "key: 0 47"},  {"Enter", "key: 13"},
      {"BSpace", "key: 8"}, {"\u00e9", "key: 130"}, {"d", "key: 100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    tmux_.Command({"send-keys", c.key});
    EXPECT_TRUE(WaitForRowExactly(5, c.shown)) << Row(5);
  }
}

TEST_F(ConsoleTerminalTest, EscLeavesWithTheTerminalRestoredAndTheScreenInView) {
  Start(80, 25);
  ASSERT_TRUE(WaitForRow(1, "\u2554"));
  tmux_.Command({"send-keys", "Escape"});
  ASSERT_EQ(WaitForEnd(), "status 0") << Screen();
  EXPECT_EQ(Format("#{alternate_on}"), "0");
  const std::string text = AllText();
  const std::string last_screen =
      "\u2554\u2550\u2550\u2557 smoke \u2591\u2592\u2593 \u2264\n\n"
      "         BLINK\n\nkey: 27\n" +
      std::string(18, '\n') + "bye\n" + std::string(67, '.') + "end of row 25\n";
  EXPECT_EQ(text.rfind(last_screen, 0), 0u) << text;
}

TEST_F(ConsoleTerminalTest, ChildProgramGetsTheTerminalAndTheScreenIsDrawnAgain) {
  Start(80, 25);
  ASSERT_TRUE(WaitForRow(1, "\u2554"));
  tmux_.Command({"send-keys", "s"});
  ASSERT_TRUE(WaitUntil([&] {
    return tmux_.Command({"capture-pane", "-p", "-a"}).find("Type EXIT to return\nchild ran\n") !=
           std::string::npos;
  })) << tmux_.Command({"capture-pane", "-p", "-a"});
  ASSERT_TRUE(WaitForRow(1, "\u2554")) << Screen();
  EXPECT_TRUE(WaitForRowExactly(3, "         BLINK")) << Screen();
  EXPECT_EQ(Format("#{alternate_on}"), "1");
}

// A terminal that stays too small when asked for the size (tmux does not grow) is refused in
// one line that says what it lacks.
TEST_F(ConsoleTerminalTest, TooSmallTerminalIsRefusedInOneLine) {
  struct Case {
    int width, height;
    const char* line;
  } const cases[] = {
      {80, 24,
       "TALLYGAP needs a terminal of at least 80 x 25 (this one is 80 x 24): make the window 1 "
       "row taller, or open one of that size (xterm -geometry 80x25)."},
      {70, 20,
       "TALLYGAP needs a terminal of at least 80 x 25 (this one is 70 x 20): make the window 5 "
       "rows taller and 10 columns wider, or open one of that size (xterm -geometry 80x25)."},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    tmux_.SetSocket(dir_.Path("tmux" + std::to_string(++round)));
    Start(c.width, c.height);
    ASSERT_EQ(WaitForEnd(), "status 1") << Screen();
    const std::string text = tmux_.Command({"capture-pane", "-p", "-J", "-S", "-"});
    EXPECT_EQ(text.rfind(std::string(c.line) + "\n\n", 0), 0u) << text;
    EXPECT_EQ(Format("#{window_width}x#{window_height}"),
              std::to_string(c.width) + "x" + std::to_string(c.height));
    tmux_.Stop();
    unlink(Report().c_str());
  }
}

// A terminal of 80 x 24 that grows when asked (as xterm does) gets the screen on 25 rows, and
// its 24 rows back at every end: the ordinary one, a signal, a crash.
TEST_F(ConsoleTerminalTest, TerminalOf24RowsGrowsWhenAskedAndShrinksAtTheEnd) {
  struct Case {
    const char* name;
    int signal;        // sent to the program, when not 0
    const char* keys;  // typed otherwise
    const char* end;
  } const cases[] = {
      {"Esc", 0, "Escape", "status 0"},
      {"SIGTERM", SIGTERM, "", "signal 15"},
      {"a crash", 0, "!", "signal 6"},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tmux_.SetSocket(dir_.Path("tmux" + std::to_string(++round)));
    {
      test_support::SizeRequestsHonoured terminal(tmux_, dir_.Path("pane" + std::to_string(round)));
      Start(80, 24, "xterm-256color", "C.UTF-8", terminal.PipeCommand());
      ASSERT_TRUE(WaitForRowExactly(25, std::string(67, '.') + "end of row 25")) << Screen();
      EXPECT_EQ(Format("#{window_height}"), "25");
      if (c.signal != 0) {
        ASSERT_EQ(kill(ProgramPid(), c.signal), 0);
      } else {
        tmux_.Command({"send-keys", c.keys});
      }
      EXPECT_EQ(WaitForEnd(), c.end);
      EXPECT_TRUE(WaitUntil([&] { return Format("#{window_height}") == "24"; }))
          << Format("#{window_height}");
      EXPECT_EQ(terminal.Requests(), (std::vector<std::string>{"80 x 25", "80 x 24"}));
      EXPECT_EQ(Format("#{alternate_on}"), "0");
    }
    tmux_.Stop();
    unlink(Report().c_str());
  }
}

TEST_F(ConsoleTerminalTest, TerminalThatCannotPlaceTheCursorIsRefusedInOneLine) {
  Start(80, 25, "dumb");
  ASSERT_EQ(WaitForEnd(), "status 1") << Screen();
  const std::string text = AllText();
  EXPECT_EQ(
      text.rfind("TALLYGAP cannot drive this terminal: TERM=dumb cannot place the cursor.\n\n", 0),
      0u)
      << text;
}

TEST_F(ConsoleTerminalTest, ResizedTerminalShowsANoticeThenTheScreenAgain) {
  Start(80, 25);
  ASSERT_TRUE(WaitForRow(1, "\u2554"));
  tmux_.Command({"resize-window", "-x", "60", "-y", "20"});
  EXPECT_TRUE(WaitForRow(1, "Enlarge the terminal to at least 80 x 25.")) << Screen();
  tmux_.Command({"resize-window", "-x", "100", "-y", "30"});
  EXPECT_TRUE(WaitForRow(1, "\u2554")) << Screen();
  EXPECT_TRUE(WaitForRowExactly(25, std::string(67, '.') + "end of row 25")) << Screen();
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
    tmux_.SetSocket(dir_.Path("tmux" + std::to_string(++round)));
    Start(80, 25);
    ASSERT_TRUE(WaitForRow(1, "\u2554"));
    if (c.signal != 0) {
      ASSERT_EQ(kill(ProgramPid(), c.signal), 0);
    } else {
      tmux_.Command({"send-keys", c.keys});
    }
    EXPECT_EQ(WaitForEnd(), c.end);
    EXPECT_EQ(Format("#{alternate_on}"), "0");
    EXPECT_EQ(AllText().find("end of row 25") != std::string::npos, c.screen_kept);
    tmux_.Stop();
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
  ASSERT_TRUE(WaitForRowExactly(25, std::string(67, '.') + "end of row 25")) << Screen();
  EXPECT_EQ(Row(1), "+--+ smoke ### <=");  // "≤" takes a second cell from the blanks
}

}  // namespace
