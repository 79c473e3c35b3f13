// Tests of the in-memory host: scripted commands and their redirect files, files, faults,
// the key queue and the console it carries.
#include "host/hosts/memory_host.h"

#include <gtest/gtest.h>

#include <csignal>

#include "host/dos_error.h"
#include "host/keys.h"
#include "support/temp_tree.h"

namespace host {
namespace {

using test_support::ErrorOf;

// In the longest case the first two ".." drop b and a, and the third finds nothing above the root,
// leaving "C:\LOG".
TEST(MemoryHostTest, NormaliseGivesOneNameForEveryWayOfWritingAPath) {
  struct Case {
    const char* path;
    const char* normal;
  } const cases[] = {
      {"c:\\tempdir.tm~", "C:\\TEMPDIR.TM~"},      {"\\TEMPDIR.TM~", "C:\\TEMPDIR.TM~"},
      {"tempdir.tm~", "C:\\TEMPDIR.TM~"},          {" d:\\Data\\x.txt ", "D:\\DATA\\X.TXT"},
      {"c:\\a\\.\\b\\..\\..\\..\\log", "C:\\LOG"}, {"e:", "E:\\"},
      {"c:\\\xe9t\xe9", "C:\\\xe9T\xe9"},  // only a to z change case
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(MemoryHost::Normalise(c.path), c.normal);
  }
}

TEST(MemoryHostTest, ScriptedCommandWritesItsRedirectFileAndMessage) {
  MemoryHost host;
  // Old contents make it visible that a single ">" replaces the file.
  host.PutFile("c:\\tempdir.tm~", "old listing");
  bool effect_ran = false;
  // The script is found by exact text, so this line and the one run below must match character for
  // character.
  host.OnCommand("DIR C:\\ /a /s > c:\\tempdir.tm~", {" Volume in drive C\r\n", "File not found",
                                                      [&](MemoryHost&) { effect_ran = true; }});
  host.Run("DIR C:\\ /a /s > c:\\tempdir.tm~");
  EXPECT_EQ(host.File("C:\\TEMPDIR.TM~"), " Volume in drive C\r\n");
  // The script's message has no line end; the console adds it.
  EXPECT_EQ(host.err, "File not found\n");
  EXPECT_TRUE(effect_ran);
  EXPECT_EQ(host.commands, std::vector<std::string>{"DIR C:\\ /a /s > c:\\tempdir.tm~"});
}

TEST(MemoryHostTest, UnscriptedCommandEmptiesItsFileAndIsABadCommand) {
  MemoryHost host;
  // The stale text must go even though the command is unknown, because redirection is set up
  // before the command is looked up.
  host.PutFile("c:\\tempchk.tm~", "stale");
  host.Run("CHKDSK C: > c:\\tempchk.tm~");
  EXPECT_EQ(host.File("c:\\tempchk.tm~"), "");
  EXPECT_EQ(host.err, "Bad command or file name\n");
}

TEST(MemoryHostTest, DoubleRedirectAppends) {
  MemoryHost host;
  host.PutFile("c:\\x", "a\r\n");
  host.OnCommand("VER >> c:\\x", {"b\r\n", "", nullptr});
  host.Run("VER >> c:\\x");
  // The old line stays in front, as ">>" only makes sure that the file exists.
  EXPECT_EQ(host.File("c:\\x"), "a\r\nb\r\n");
}

TEST(MemoryHostTest, LinesEndInCrLfOrBareLfAndALastLineNeedsNoEnd) {
  MemoryHost host;
  // A CR that no LF follows stays inside its line, as in "three\r\rx", but one at the very end of
  // the file is dropped, so the last line is "last".
  host.PutFile("c:\\f", "one\r\ntwo\nthree\r\rx\r\n\r\nlast\r");
  auto lines = host.OpenLines("C:\\F");
  std::vector<std::string> read;
  while (!lines->AtEnd()) read.emplace_back(lines->ReadLine());
  EXPECT_EQ(read, (std::vector<std::string>{"one", "two", "three\r\rx", "", "last"}));
  // All bytes count, the dropped CR too: 5 + 4 + 10 + 2 + 5 = 26.
  EXPECT_EQ(lines->Length(), 26);
  EXPECT_EQ(ErrorOf([&] { lines->ReadLine(); }), kInputPastEnd);
}

TEST(MemoryHostTest, FileOperationsAndTheirErrors) {
  MemoryHost host;
  EXPECT_EQ(ErrorOf([&] { host.OpenLines("c:\\missing"); }), kFileNotFound);
  EXPECT_EQ(ErrorOf([&] { host.Delete("c:\\missing"); }), kFileNotFound);
  EXPECT_EQ(host.ReadBytes("c:\\made"), "");
  EXPECT_TRUE(host.Exists("C:\\MADE"));  // reading bytes creates a missing file

  auto writer = host.Create("\\tallygap.log");
  writer->Write("head\r\n");
  writer->Close();
  EXPECT_EQ(host.File("c:\\tallygap.log"), "head\r\n");
  host.Delete("c:\\TALLYGAP.LOG");
  EXPECT_FALSE(host.Exists("c:\\tallygap.log"));
  // The failed delete of "c:\missing" is not listed, and the logged path is the normalised one.
  EXPECT_EQ(host.deleted, std::vector<std::string>{"C:\\TALLYGAP.LOG"});
}

TEST(MemoryHostTest, AppendWritesOverAnEndOfFileMarkNearTheEnd) {
  // The third case is split into two literals because "\x1ab" would be read as one longer hex
  // escape. In the fourth the mark is at offset 0 of 201 bytes, before the searched part, which
  // starts at 73.
  struct Case {
    const char* name;
    std::string before, after;
  } const cases[] = {
      {"no mark", "ab", "abX"},
      {"mark at the end", "ab\x1a", "abX"},
      {"first mark in the last 128 bytes",
       "a\x1a"
       "b\x1a",
       "aX"},
      {"mark too far back", "\x1a" + std::string(200, 'y'), "\x1a" + std::string(200, 'y') + "X"},
      {"missing file", "", "X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryHost host;
    // An empty "before" stores no file, so that case tests that Append creates one.
    if (c.before.size() > 0) host.PutFile("c:\\log", c.before);
    // Write changes the file at once, so the temporary writer needs no Close.
    host.Append("c:\\log")->Write("X");
    EXPECT_EQ(host.File("c:\\log"), c.after);
  }
}

TEST(MemoryHostTest, FaultsRaiseOnTheChosenOperationAndCountDown) {
  MemoryHost host;
  host.PutFile("c:\\a", "1\r\n2\r\n");
  // One fault of each kind: a single failure on one path, a lasting one on any path, and one tied
  // to a whole command line with the default count of 1.
  host.Fail(MemoryHost::Op::kReadLine, "c:\\a", kDeviceIoError, 1);
  host.Fail(MemoryHost::Op::kCreate, "", kDiskFull, -1);
  host.Fail(MemoryHost::Op::kRun, "DIR > c:\\tempdir.tm~", kPermissionDenied);

  auto lines = host.OpenLines("c:\\a");
  EXPECT_EQ(ErrorOf([&] { lines->ReadLine(); }), kDeviceIoError);
  // The failed read did not use up the line, so the retry still gets the first one.
  EXPECT_EQ(lines->ReadLine(), "1");  // once only
  EXPECT_EQ(ErrorOf([&] { host.Create("c:\\x"); }), kDiskFull);
  EXPECT_EQ(ErrorOf([&] { host.Create("d:\\y"); }), kDiskFull);  // every time, any path
  // The fault came before Create could make the file.
  EXPECT_FALSE(host.Exists("c:\\x"));

  EXPECT_EQ(ErrorOf([&] { host.Run("DIR > c:\\tempdir.tm~"); }), kPermissionDenied);
  EXPECT_FALSE(host.Exists("c:\\tempdir.tm~"));  // failed before it acted
  // The command is logged even though it failed.
  EXPECT_EQ(host.commands.size(), 1u);
  // The fault is now spent. The line has no script, so it only prints a message, which is not a
  // DOS error, and ErrorOf gives 0.
  EXPECT_EQ(ErrorOf([&] { host.Run("DIR > c:\\tempdir.tm~"); }), 0);
}

TEST(MemoryHostTest, KeysComeInOrderThenNoneThenTheRunIsStuck) {
  MemoryHost host;
  host.Keys({"a", keys::kF2});
  Console& console = host.console();
  EXPECT_EQ(console.InKey(), "a");
  EXPECT_EQ(console.InKey(), keys::kF2);
  // These are polls 1 to 999 since the last key; the next is the 1000th and reaches the limit.
  for (int i = 1; i < 1000; ++i) ASSERT_EQ(console.InKey(), "") << "poll " << i;
  EXPECT_THROW(console.InKey(), KeysExhausted);
}

TEST(MemoryHostTest, KeysAreReadOnTheFullScreenToo) {
  MemoryHost host;
  host.Keys({keys::kEsc});
  // Full-screen keys go through the renderer's PollKey, not the sink's ReadKey, so this covers the
  // second way into the queue.
  host.console().TextMode();
  EXPECT_TRUE(host.text_mode);
  EXPECT_EQ(host.console().InKey(), keys::kEsc);
}

TEST(MemoryHostTest, InterruptEndsTheKeyWait) {
  MemoryHost host;
  // A key is waiting, so the test also shows that the interrupt comes before queued keys.
  host.Keys({"x"});
  host.Interrupt(SIGTERM);
  try {
    host.console().InKey();
    // Reached only if InKey returned normally.
    FAIL() << "no interrupt";
  } catch (const Interrupted& interrupted) {
    EXPECT_EQ(interrupted.signal, SIGTERM);
  }
}

TEST(MemoryHostTest, ConsoleShowsOnTheScreenAndCountsBeepsAndTheEnd) {
  MemoryHost host;
  Console& console = host.console();
  console.TextMode();
  console.SetColors(14, 1);
  console.Locate(3, 10);
  console.Print("Hello", false);
  console.Beep();
  console.Leave();
  EXPECT_EQ(host.screen().Text(3, 10, 5), "Hello");
  // The cell keeps the two colours in the order SetColors took them.
  EXPECT_EQ(host.screen().at(3, 10), (Cell{'H', 14, 1, false}));
  EXPECT_EQ(host.beeps, 1);
  EXPECT_TRUE(host.left);
  // Two line ends and nine spaces put "Hello" at row 3, column 10. The beep adds no character
  // here, as the renderer only counts it.
  EXPECT_EQ(host.out, "\n\n         Hello\n");  // the last screen stays in view
}

TEST(MemoryHostTest, EmptyLineIsTheShellBetweenSuspendAndResume) {
  MemoryHost host;
  int shells = 0;
  // The empty line is a script key like any other, and its effect stands in for the user's shell
  // session.
  host.OnCommand("", {"", "", [&](MemoryHost&) { ++shells; }});
  host.console().TextMode();
  host.console().Print("Type EXIT to return to TALLYGAP", false);
  host.Run("");
  EXPECT_EQ(shells, 1);
  // An empty line is never reported as a bad command.
  EXPECT_EQ(host.err, "");
  EXPECT_EQ(host.out, "Type EXIT to return to TALLYGAP\n");
}

}  // namespace
}  // namespace host
