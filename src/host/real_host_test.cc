// The real host's pieces that need no terminal: command output printed on the console line by
// line, and the command tail.
#include "host/real_host.h"

#include <gtest/gtest.h>

namespace host {
namespace {

class PrintLog : public Console {
 public:
  std::vector<std::string> calls;
  void TextMode() override {}
  void SetColors(int, int) override {}
  void Locate(int, int) override {}
  int Row() override { return 1; }
  void Clear() override {}
  void Print(std::string_view text, bool line_end) override {
    calls.push_back("print " + std::string(text) + (line_end ? "|" : ""));
  }
  void Message(std::string_view text) override { calls.push_back("message " + std::string(text)); }
  std::string InKey() override { return {}; }
  void Beep() override {}
  void Leave() override {}
  void Report(std::string_view) override {}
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

}  // namespace
}  // namespace host
