// The real host's pieces that need no terminal: command output printed on the console line by
// line, the command tail and the clock's rounding.
#include "host/real_host.h"

#include <stdlib.h>
#include <time.h>

#include <gtest/gtest.h>

#include "support/null_console.h"

namespace host {
namespace {

class PrintLog : public test_support::NullConsole {
 public:
  std::vector<std::string> calls;
  void Print(std::string_view text, bool line_end) override {
    calls.push_back("print " + std::string(text) + (line_end ? "|" : ""));
  }
  void Message(std::string_view text) override { calls.push_back("message " + std::string(text)); }
  void Suspend() override { calls.push_back("suspend"); }
  void Resume() override { calls.push_back("resume"); }
};

// Line ends split across writes still end one line; a partial line is printed before the
// terminal is lent out, and at the end.
TEST(ConsoleOutputTest, PrintsWholeLinesWithoutTheirLineEnds) {
  PrintLog console;
  ConsoleOutput output(console);
  output.Out("\r\nab\r");
  output.Out("\ncd\n\r\nhalf");
  output.Message("File not found");
  output.Suspend();
  output.Resume();
  output.Out("last\r");
  output.Finish();
  EXPECT_EQ(console.calls, (std::vector<std::string>{"print |", "print ab|", "print cd|",
                                                      "print |", "message File not found",
                                                      "print half", "suspend", "resume",
                                                      "print last"}));
}

TEST(CommandTailTest, ArgumentsJoinedWithSingleBlanksInCodePage437) {
  char name[] = "tallygap";
  char target[] = "C:\\MY FILES";
  char size[] = "/4096";
  char accented[] = "caf\xC3\xA9";
  char* argv[] = {name, target, size, accented, nullptr};
  EXPECT_EQ(JoinArguments(4, argv), "C:\\MY FILES /4096 caf\x82");
  EXPECT_EQ(JoinArguments(1, argv), "");
}

TEST(LocalDateTime, RoundsToTheNearestSecond) {
  setenv("TZ", "UTC", 1);
  tzset();
  struct Case {
    long long seconds;
    long nanoseconds;
    DateTime expected;
  } const cases[] = {
      {86399, 499'999'999, {1970, 1, 1, 23, 59, 59}},
      {86399, 500'000'000, {1970, 1, 2, 0, 0, 0}},  // the date rounds with the time
      {1798000000, 0, {2026, 12, 23, 4, 26, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    const DateTime t = LocalDateTime(c.seconds, c.nanoseconds);
    EXPECT_EQ(t.year, c.expected.year);
    EXPECT_EQ(t.month, c.expected.month);
    EXPECT_EQ(t.day, c.expected.day);
    EXPECT_EQ(t.hour, c.expected.hour);
    EXPECT_EQ(t.minute, c.expected.minute);
    EXPECT_EQ(t.second, c.expected.second);
  }
}

}  // namespace
}  // namespace host
