// Tests of the console: the stream form's rows, cursor moves and UTF-8 on a terminal and in a
// file; the full screen's drawing, key waits and the way the terminal is given back.
#include "host/console/dos_console.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include "host/hosts/memory_host.h"
#include "host/keys.h"

namespace host {
namespace {

TEST(StreamConsoleTest, RowsCountAcrossPrintsAndMessages) {
  MemoryHost host;
  Console& console = host.console();
  EXPECT_EQ(console.Row(), 1);
  console.Print("", true);
  console.Print("Processing... ", false);
  EXPECT_EQ(console.Row(), 2);
  console.Message("File not found");  // continues the row, as on the screen
  EXPECT_EQ(console.Row(), 3);
  console.Print(std::string(80, '-'), true);  // ends exactly at column 80: one row
  console.Print(std::string(81, '-'), true);  // two rows
  EXPECT_EQ(console.Row(), 6);
  EXPECT_EQ(host.err, "File not found\n");
  EXPECT_EQ(host.screen().Text(2, 1, 28), "Processing... File not found");
}

// Held messages take no row and reach no stream until they are shown, in the order written;
// dropped, they leave no trace.
TEST(StreamConsoleTest, HeldMessagesAreShownOrDropped) {
  MemoryHost host;
  Console& console = host.console();
  console.HoldMessages();
  console.Message("File not found");
  console.Message("Access denied - C:\\X");
  EXPECT_EQ(console.Row(), 1);
  EXPECT_EQ(host.err, "");
  console.EndHolding(true);
  EXPECT_EQ(host.err, "File not found\nAccess denied - C:\\X\n");
  EXPECT_EQ(console.Row(), 3);
  console.HoldMessages();
  console.Message("File not found");
  console.EndHolding(false);
  console.Message("Invalid drive specification");
  EXPECT_EQ(host.err, "File not found\nAccess denied - C:\\X\nInvalid drive specification\n");
  EXPECT_EQ(console.Row(), 4);
}

TEST(StreamConsoleTest, RowsStopAt25AsTheScreenScrolls) {
  MemoryHost host;
  for (int i = 0; i < 40; ++i) host.console().Print("x", true);
  EXPECT_EQ(host.console().Row(), 25);
}

// The Command Mode heading ends in "Processing... "; a command's message follows; the table
// then goes to the heading's row, over the message. A file gets that row once, as standard
// output left it.
TEST(StreamConsoleTest, ResultsOverTheProcessingLine) {
  struct Case {
    bool terminal;
    const char* out;
  } const cases[] = {
      {true, "\n drive ... C:\\\nProcessing... \x1b[1A\rShort files\nLong files\n"},
      {false, "\n drive ... C:\\\nShort files.. \nLong files\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terminal ? "terminal" : "file");
    MemoryHost host;
    host.terminal = c.terminal;
    Console& console = host.console();
    console.Print("", true);
    console.Print(" drive ... C:\\", true);
    console.Print("Processing... ", false);
    const int resultrow = console.Row();
    console.Message("File not found");
    console.Locate(resultrow, 1);
    console.Print("Short files", true);
    console.Print("Long files", true);
    console.Leave();
    EXPECT_EQ(host.out, c.out);
    EXPECT_EQ(host.err, "File not found\n");
    // Printing over a row replaces only the cells written, on the terminal as in the model.
    EXPECT_EQ(host.screen().Text(3, 1, 28), "Short files.. File not found");
    EXPECT_EQ(console.Row(), 5);
  }
}

// A file or a pipe cannot move a cursor: it gets each row once, as the screen finally shows
// the text standard output put there.
TEST(StreamConsoleTest, FileHoldsEachRowOnceInItsLastForm) {
  struct Case {
    const char* name;
    void (*print)(Console&);
    const char* out;
  } const cases[] = {
      {"a longer row over a shorter one",
       [](Console& c) {
         c.Print("Processing... ", false);
         c.Locate(1, 1);
         c.Print(" File Type      Bytes", true);
       },
       " File Type      Bytes\n"},
      {"blanks erase; the text over them is the row",
       [](Console& c) {
         c.Print("Processing... ", false);
         c.Locate(1, 1);
         c.Print(std::string(75, ' '), false);
         c.Locate(1, 1);
         c.Print("No file(s) found", true);
       },
       "No file(s) found\n"},
      {"a blanked message row is an empty row of standard output",
       [](Console& c) {
         c.Message("File not found");
         c.Locate(1, 1);
         c.Print(std::string(50, ' '), false);
         c.Print("", true);
         c.Print("next", true);
       },
       "\nnext\n"},
      {"a message alone is no row of standard output",
       [](Console& c) {
         c.Print("a", true);
         c.Message("File not found");
         c.Print("b", true);
       },
       "a\nb\n"},
      {"rows passed on the way down are empty lines",
       [](Console& c) {
         c.Print("abc", false);
         c.Locate(3, 5);
         c.Print("x", true);
       },
       "abc\n\n    x\n"},
      {"an unfinished last row is ended", [](Console& c) { c.Print("Press <Esc>", false); },
       "Press <Esc>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryHost host;
    c.print(host.console());
    EXPECT_EQ(host.out, "");  // still within reach of the cursor
    host.console().Leave();
    EXPECT_EQ(host.out, c.out);
  }
}

// Rows that scroll off the screen are final and are written at once; a key wait shows what
// has been printed so far, and the text after it follows on.
TEST(StreamConsoleTest, FileGetsRowsOnceNoCursorReachesThem) {
  MemoryHost host;
  Console& console = host.console();
  for (int i = 1; i <= 30; ++i) console.Print(std::to_string(i), true);
  EXPECT_EQ(host.out, "1\n2\n3\n4\n5\n6\n");
  console.Print("Press a key", false);
  console.InKey();
  const std::string shown = host.out;
  EXPECT_EQ(shown.substr(shown.size() - 14), "30\nPress a key");
  console.Print(" now", true);
  console.Leave();
  EXPECT_EQ(host.out, shown + " now\n");
}

TEST(StreamConsoleTest, LocateSequences) {
  struct Case {
    const char* name;
    bool terminal;
    int row, column;  // target, from row 5 column 7
    const char* out;
  } const cases[] = {
      {"earlier row on a terminal", true, 2, 1, "\x1b[3A\r"},
      {"same row", true, 5, 1, "\r"},
      {"later row", true, 7, 1, "\n\n"},
      {"another column on a terminal", true, 4, 4, "\x1b[1A\r\x1b[3C"},
      {"a file is written nothing", false, 2, 4, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryHost host;
    host.terminal = c.terminal;
    Console& console = host.console();
    for (int i = 0; i < 4; ++i) console.Print("", true);
    console.Print("abcdef", false);
    host.out.clear();
    console.Locate(c.row, c.column);
    EXPECT_EQ(host.out, c.out);
    EXPECT_EQ(host.screen().row(), c.row);
    EXPECT_EQ(host.screen().column(), c.column);
  }
}

TEST(StreamConsoleTest, TextIsUtf8WithEveryByteItsGlyph) {
  MemoryHost host;
  host.console().Print("\xB0\xB2\xC4\xF3 a\x1b[2J\x07", true);
  host.console().Message("\x81");
  host.console().Leave();
  EXPECT_EQ(host.out, "\u2591\u2593\u2500\u2264 a\u2190[2J\u2022\n");
  EXPECT_EQ(host.err, "\u00FC\n");
}

TEST(StreamConsoleTest, WrapIsWrittenOutOnlyOnATerminal) {
  for (bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "terminal" : "file");
    MemoryHost host;
    host.terminal = terminal;
    host.console().Print(std::string(80, 'a') + "b", true);
    host.console().Print(std::string(80, 'c'), true);
    host.console().Leave();
    const std::string wrap = terminal ? "\r\n" : "";
    EXPECT_EQ(host.out, std::string(80, 'a') + wrap + "b\n" + std::string(80, 'c') + "\n");
  }
}

TEST(StreamConsoleTest, BeepOnlyReachesATerminalAndColoursAndClearDoNothing) {
  for (bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "terminal" : "file");
    MemoryHost host;
    host.terminal = terminal;
    host.console().SetColors(15, 1);
    host.console().Clear();
    host.console().Beep();
    EXPECT_EQ(host.out, terminal ? "\a" : "");
    EXPECT_EQ(host.beeps, 1);
  }
}

TEST(StreamConsoleTest, ReportGoesToStandardErrorAfterLeave) {
  MemoryHost host;
  host.console().Report("Disk full (error 61)");
  host.console().Leave();
  EXPECT_TRUE(host.left);
  EXPECT_EQ(host.err, "Disk full (error 61)\n");
  EXPECT_EQ(host.out, "");
}

// A run that ends mid-line ("Press <Esc> to end ..." and Esc) ends that line, so the shell's
// prompt starts on its own; one that ended its line adds nothing.
TEST(StreamConsoleTest, LeaveEndsAnUnfinishedLine) {
  MemoryHost host;
  host.console().Print("Press <Esc> to end", false);
  host.console().Leave();
  host.console().Leave();
  EXPECT_EQ(host.out, "Press <Esc> to end\n");

  MemoryHost ended;
  ended.console().Print("All files", true);
  ended.console().Leave();
  EXPECT_EQ(ended.out, "All files\n");
}

// A renderer that writes down what it is asked to do.
class FakeRenderer : public Renderer {
 public:
  explicit FakeRenderer(std::vector<std::string>& log) : log_(log) {}
  void Enter() override {
    if (too_small) throw HostFailure{"too small"};
    log_.push_back("enter");
  }
  bool Draw(const ScreenBuffer& screen, bool now) override {
    log_.push_back(std::string(now ? "draw now" : "draw") + (screen.dirty() ? "" : " clean"));
    return now;  // a drawing that may wait is skipped, as when it comes too soon
  }
  std::string PollKey(int timeout_ms) override {
    log_.push_back("poll " + std::to_string(timeout_ms));
    return keys::kEnter;
  }
  void Beep() override { log_.push_back("beep"); }
  void Leave() override { log_.push_back("leave"); }
  void Suspend() override { log_.push_back("suspend"); }
  void Resume() override { log_.push_back("resume"); }
  bool too_small = false;

 private:
  std::vector<std::string>& log_;
};

class StringSink : public StreamSink {
 public:
  void WriteOut(std::string_view bytes) override {
    out += bytes;
    if (copy != nullptr) *copy += bytes;
  }
  void WriteErr(std::string_view bytes) override { err += bytes; }
  bool OutIsTerminal() override { return true; }
  std::string ReadKey() override { return "k"; }
  void Beep() override { out += "\a"; }
  void Restore() override {}
  std::string out, err;
  std::string* copy = nullptr;  // also receives standard output; outlives the console
};

class FullScreenTest : public ::testing::Test {
 protected:
  FullScreenTest() {
    auto sink = std::make_unique<StringSink>();
    auto renderer = std::make_unique<FakeRenderer>(log_);
    sink_ = sink.get();
    renderer_ = renderer.get();
    console_ = std::make_unique<DosConsole>(std::move(sink), std::move(renderer), &signal_);
  }
  std::vector<std::string> log_;
  volatile std::sig_atomic_t signal_ = 0;
  StringSink* sink_ = nullptr;
  FakeRenderer* renderer_ = nullptr;
  std::unique_ptr<DosConsole> console_;
};

TEST_F(FullScreenTest, DrawsAsItPrintsAndAlwaysBeforeAKeyWait) {
  console_->TextMode();
  console_->Print("x", true);
  EXPECT_EQ(console_->InKey(), keys::kEnter);
  EXPECT_EQ(console_->InKey(), keys::kEnter);
  EXPECT_EQ(log_, (std::vector<std::string>{"enter", "draw now", "draw", "draw now", "poll 30",
                                            "draw now clean", "poll 30"}));
  EXPECT_EQ(sink_->out, "");  // nothing of the screen reaches the stream while it is shown
}

TEST_F(FullScreenTest, TextModeStartsBlankInLightGreyOnBlack) {
  console_->Print("before", true);
  console_->TextMode();
  EXPECT_TRUE(console_->full_screen());
  EXPECT_EQ(console_->screen().at(1, 1), (Cell{' ', 7, 0, false}));
  EXPECT_EQ(console_->screen().row(), 1);
  console_->SetColors(16 + 14, 4);
  console_->Clear();
  EXPECT_EQ(console_->screen().at(25, 80), (Cell{' ', 14, 4, true}));
}

TEST_F(FullScreenTest, TooSmallTerminalLeavesTheStreamAsItWas) {
  renderer_->too_small = true;
  EXPECT_THROW(console_->TextMode(), HostFailure);
  EXPECT_FALSE(console_->full_screen());
  console_->Print("still a stream", true);
  EXPECT_EQ(sink_->out, "still a stream\n");
}

TEST_F(FullScreenTest, LeaveShowsTheLastScreenOnceAndTheStreamGoesOnBelow) {
  console_->TextMode();
  console_->Locate(2, 3);
  console_->Print("\xB2 results  ", true);
  console_->Locate(4, 1);
  console_->Print("NOTE", false);
  console_->Leave();
  console_->Leave();
  console_->Report("Disk full (error 61)");
  EXPECT_EQ(log_.back(), "leave");
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "leave"), 1);
  EXPECT_EQ(sink_->out, "\n  \u2593 results\n\nNOTE\n");
  EXPECT_EQ(sink_->err, "Disk full (error 61)\n");
  console_->Print("after", true);
  EXPECT_EQ(sink_->out.substr(sink_->out.size() - 6), "after\n");
  EXPECT_EQ(console_->Row(), 6);
}

// An exception that nobody catches unwinds past the console: the terminal is still restored.
TEST_F(FullScreenTest, DestroyedOnTheFullScreenItLeavesFirst) {
  std::string out;
  sink_->copy = &out;
  console_->TextMode();
  console_->Print("last words", false);
  console_.reset();
  EXPECT_EQ(log_.back(), "leave");
  EXPECT_EQ(out, "last words\n");
}

TEST_F(FullScreenTest, SuspendShowsTheScreenAndResumeRedraws) {
  console_->TextMode();
  console_->Print("Type EXIT to return to TALLYGAP", false);
  log_.clear();
  console_->Suspend();
  console_->Resume();
  EXPECT_EQ(log_, (std::vector<std::string>{"draw now", "suspend", "resume", "draw now clean"}));
  EXPECT_EQ(sink_->out, "Type EXIT to return to TALLYGAP\n");
  EXPECT_EQ(console_->screen().column(), 32);  // the program's cursor is where it was
}

TEST_F(FullScreenTest, BeepGoesToTheRenderer) {
  console_->TextMode();
  console_->Beep();
  EXPECT_EQ(log_.back(), "beep");
  EXPECT_EQ(sink_->out, "");
}

TEST_F(FullScreenTest, SignalEndsTheKeyReadInEitherForm) {
  signal_ = SIGHUP;
  EXPECT_THROW(console_->InKey(), Interrupted);
  console_->TextMode();
  try {
    console_->InKey();
    FAIL() << "no interrupt";
  } catch (const Interrupted& interrupted) {
    EXPECT_EQ(interrupted.signal, SIGHUP);
  }
}

TEST(NoFullScreenTest, TextModeWithoutARendererIsAOneLineFailure) {
  DosConsole console(std::make_unique<StringSink>(), nullptr, nullptr);
  try {
    console.TextMode();
    FAIL() << "no failure";
  } catch (const HostFailure& failure) {
    EXPECT_EQ(failure.message.find('\n'), std::string::npos);
    EXPECT_FALSE(failure.message.empty());
  }
}

}  // namespace
}  // namespace host
