// The real host's pieces that need no terminal: command output printed on the console line by
// line, the command tail and the clock's rounding.
#include "host/hosts/real_host.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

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
  EXPECT_EQ(console.calls, (std::vector<std::string>{"print |", "print ab|", "print cd|", "print |",
                                                     "message File not found", "print half",
                                                     "suspend", "resume", "print last"}));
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

// A character that code page 437 cannot write never turns into a stand-in that would name
// something else: the command line is refused, naming it and where the short names are shown.
TEST(CommandTailTest, UnwritableCharactersAreRefusedByName) {
  static const struct {
    const char* argument;
    const char* message;
  } kCases[] = {
      {"E:\\\xE6\x97\xA5\xE6\x9C\xAC.txt",
       "U+65E5 (\xE6\x97\xA5), which code page 437 cannot write: name "
       "the entry by its short name, as tallygap-host 'DIR E:\\' lists it"},
      {"e:\\docs\\\xE6\x97\xA5\\x.txt",
       "U+65E5 (\xE6\x97\xA5), which code page 437 cannot write: "
       "name the entry by its short name, as tallygap-host 'DIR e:\\docs' lists it"},
      {"E:\\DOCS/caf\xC3\xA9\xE2\x80\xAE",
       "U+202E, which code page 437 cannot write: name the entry "
       "by its short name, as tallygap-host 'DIR E:\\DOCS' lists it"},
      {"E:\xFF",
       "the byte 0xFF, which is not UTF-8: name the entry by its short name, as "
       "tallygap-host 'DIR E:\\' lists it"},
      {"\xF0\x9F\x98\x80.txt",
       "U+1F600 (\xF0\x9F\x98\x80), which code page 437 cannot write: name "
       "the entry by its short name, as tallygap-host 'DIR C:\\' lists it"},
      {"E:\\\x1B[2J\\\xE6\x97\xA5",
       "U+65E5 (\xE6\x97\xA5), which code page 437 cannot write: name the "
       "entry by its short name, as tallygap-host 'DIR E:\\?[2J' lists it"},
      {"C:\\MY FILES\\\xE6\x97\xA5",
       "U+65E5 (\xE6\x97\xA5), which code page 437 cannot write: name "
       "the entry by its short name, as tallygap-host 'DIR \"C:\\MY FILES\"' lists it"},
      {"DIR E:\\\xE6\x97\xA5",
       "U+65E5 (\xE6\x97\xA5), which code page 437 cannot write: name the "
       "entry by its short name, as tallygap-host 'DIR E:\\' lists it"},  // tallygap-host's line
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.argument);
    char name[] = "tallygap";
    std::string argument = c.argument;
    char size[] = "/4096";
    char* argv[] = {name, argument.data(), size, nullptr};
    try {
      JoinArguments(3, argv);
      FAIL() << "not refused";
    } catch (const HostFailure& failure) {
      EXPECT_EQ(failure.message, std::string("The command line holds ") + c.message);
    }
  }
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
