// The command interpreter against a real temporary drive: redirection, built-ins, host
// programs, EDIT, the shell and a stand-in interpreter.
#include "host/interpreter/command_interpreter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "host/commands/dos_ver.h"
#include "host/dos_error.h"
#include "support/fat_image.h"
#include "support/stand_in.h"
#include "support/temp_tree.h"

namespace host {
namespace {

TEST(ParseLineTest, SplitsCommandArgumentsAndRedirection) {
  struct Case {
    const char* line;
    const char* command;
    const char* arguments;
    const char* redirect;
    bool append;
  };
  static const Case kCases[] = {
      {"dir c:\\data /a /s > c:\\tempdir.tm~", "dir", "c:\\data /a /s", "c:\\tempdir.tm~", false},
      {"VER>C:\\~TMP.TMP", "VER", "", "C:\\~TMP.TMP", false},
      {"set >> c:\\tmp.tm~", "set", "", "c:\\tmp.tm~", true},
      {"dir/s", "dir", "/s", "", false},
      {"dir > c:\\x /s", "dir", "/s", "c:\\x", false},
      {"dir \"C:\\MY FILES\" /s > \"c:\\my list\"", "dir", "\"C:\\MY FILES\" /s", "c:\\my list",
       false},
      {"echo \"a > b\"", "echo", "\"a > b\"", "", false},
      {"chkdsk c: > c:\\a > c:\\b", "chkdsk", "c:", "c:\\b", false},
      {"  \t", "", "", "", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    const ParsedLine parsed = ParseLine(c.line);
    EXPECT_EQ(parsed.command, c.command);
    EXPECT_EQ(parsed.arguments, c.arguments);
    EXPECT_EQ(parsed.redirect, c.redirect);
    EXPECT_EQ(parsed.append, c.append);
    EXPECT_FALSE(parsed.bad_redirect);
  }
  EXPECT_TRUE(ParseLine("dir >").bad_redirect);
  EXPECT_TRUE(ParseLine("dir >> ").bad_redirect);
}

TEST(SplitWordsTest, QuotesKeepBlanksInsideOneWord) {
  using Words = std::vector<std::string>;
  EXPECT_EQ(SplitWords("  a\tb  c "), (Words{"a", "b", "c"}));
  EXPECT_EQ(SplitWords("\"my file\" x\"y z\" \"\""), (Words{"my file", "xy z", ""}));
  EXPECT_EQ(SplitWords(""), Words{});
}

TEST(InterpreterOptionsTest, TakesPersonalityEditorShellAndStandInFromTheEnvironment) {
  static const struct {
    const char* system;
    const char* visual;
    const char* editor;
    const char* shell;
    Personality personality;
    const char* editor_used;
    const char* shell_used;
  } kCases[] = {
      {"dos", "vis -w", "ed", "/bin/zsh", Personality::kMsDos622, "vis -w", "/bin/zsh"},
      {"DOS", nullptr, "ed", nullptr, Personality::kMsDos622, "ed", "/bin/sh"},
      {"windows", "", nullptr, "", Personality::kWindows95, "editor", "/bin/sh"},
      {nullptr, nullptr, nullptr, nullptr, Personality::kWindows95, "editor", "/bin/sh"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.system ? c.system : "(no TALLYGAP_SYSTEM)");
    test_support::ScopedEnvironment env;
    env.Set("TALLYGAP_SYSTEM", c.system);
    env.Set("VISUAL", c.visual);
    env.Set("EDITOR", c.editor);
    env.Set("SHELL", c.shell);
    env.Set("TALLYGAP_COMSPEC", c.visual);
    const InterpreterOptions options = InterpreterOptions::FromEnvironment();
    EXPECT_EQ(options.personality, c.personality);
    EXPECT_EQ(options.editor, c.editor_used);
    EXPECT_EQ(options.shell, c.shell_used);
    EXPECT_EQ(options.comspec, c.visual ? c.visual : "");
  }
}

struct Recorder : InterpreterOutput {
  std::string out;
  std::vector<std::string> messages;
  int suspended = 0;
  int resumed = 0;
  void Out(std::string_view bytes) override { out += bytes; }
  void Message(std::string_view line) override { messages.emplace_back(line); }
  void Suspend() override { ++suspended; }
  void Resume() override { ++resumed; }
};

class InterpreterTest : public testing::Test {
 protected:
  void SetUp() override { drives_.Map('C', root_); }

  void Run(std::string_view line) {
    CommandInterpreter interpreter(drives_, options_, output_);
    interpreter.Run(line);
  }
  void Put(const std::string& name, const std::string& bytes) { tree_.Put(name, bytes); }
  std::string Get(const std::string& name) { return tree_.Get(name); }
  bool Has(const std::string& name) { return std::filesystem::exists(root_ + "/" + name); }
  // A stand-in program in the drive's folder.
  std::string Script(const std::string& name, const std::string& body) {
    return test_support::StandIn(root_ + "/" + name, body);
  }
  int RunError(std::string_view line) {
    return test_support::ErrorOf([&] { Run(line); });
  }

  test_support::TempTree tree_{"interpreter"};
  const std::string root_ = tree_.root();
  DriveTable drives_;
  InterpreterOptions options_;
  Recorder output_;
};

TEST_F(InterpreterTest, BuiltInWritesIntoItsRedirectFileWhateverTheCase) {
  options_.personality = Personality::kMsDos622;
  Run("VeR > c:\\~tmp.tmp");
  EXPECT_EQ(Get("~tmp.tmp"), "\r\nMS-DOS Version 6.22\r\n\r\n");
  EXPECT_EQ(output_.out, "");
  Run("ver");
  EXPECT_EQ(output_.out, "\r\nMS-DOS Version 6.22\r\n\r\n");
  EXPECT_TRUE(output_.messages.empty());
  EXPECT_EQ(output_.suspended, 0);
}

TEST_F(InterpreterTest, DoubleRedirectionAppendsOverAnEndOfFileMark) {
  options_.personality = Personality::kMsDos622;
  Put("LOG.TXT", "old\r\n\x1a\x1a");
  Run("ver >> c:\\log.txt");
  EXPECT_EQ(Get("LOG.TXT"), "old\r\n\r\nMS-DOS Version 6.22\r\n\r\n");
}

// The redirect file replaces an older one even when the command fails.
TEST_F(InterpreterTest, RedirectFileIsEmptiedWhenTheCommandFails) {
  static const struct {
    const char* line;
    const char* message;
  } kCases[] = {
      {"chkdsk q: > c:\\out.txt", "Invalid drive specification"},
      {"nosuchprogram /x > c:\\out.txt", "Bad command or file name"},
      {"q:\\tools\\prog > c:\\out.txt", "Bad command or file name"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    Put("out.txt", "stale listing");
    output_.messages.clear();
    Run(c.line);
    EXPECT_EQ(Get("out.txt"), "");
    EXPECT_EQ(output_.messages, std::vector<std::string>{c.message});
  }
}

TEST_F(InterpreterTest, RedirectFileThatCannotBeWrittenRaisesItsError) {
  EXPECT_EQ(RunError("ver > c:\\nodir\\out.txt"), kPathNotFound);
  EXPECT_EQ(RunError("ver > q:\\out.txt"), kPathNotFound);
  // A file cut short by a full disk is removed: no half listing is left to be read.
  EXPECT_EQ(test_support::ErrorWithFileLimit(8, [&] { Run("ver > c:\\full.txt"); }), kDiskFull);
  EXPECT_FALSE(Has("full.txt"));
  EXPECT_EQ(RunError("dir >"), 0);
  EXPECT_EQ(output_.messages, std::vector<std::string>{"Syntax error"});
}

TEST_F(InterpreterTest, ProgramGetsItsWordsWithDosPathsTranslated) {
  Run("PRINTF %s| plain \"two words\" \\data\\f.txt C:\\X.TXT > c:\\args.txt");
  EXPECT_EQ(Get("args.txt"), "plain|two words|" + Resolve(drives_, "\\data\\f.txt").path + "|" +
                                 Resolve(drives_, "C:\\X.TXT").path + "|");
  EXPECT_TRUE(output_.messages.empty());
  EXPECT_EQ(output_.suspended, 0);
}

TEST_F(InterpreterTest, ProgramStandardErrorBecomesMessages) {
  Run("sh -c \"echo out; echo oops >&2; printf last >&2\" > c:\\o.txt");
  EXPECT_EQ(Get("o.txt"), "out\n");
  EXPECT_EQ(output_.messages, (std::vector<std::string>{"oops", "last"}));
}

void NoteSignal(int) {}

// The child starts with Ctrl+C and Ctrl+\ at their defaults; the parent's handler is back
// afterwards.
TEST_F(InterpreterTest, ChildGetsDefaultTerminalSignalsAndParentKeepsItsHandler) {
  struct sigaction mine {};
  mine.sa_handler = NoteSignal;
  sigemptyset(&mine.sa_mask);
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGINT, &mine, &before), 0);
  signal(SIGQUIT, SIG_IGN);
  Run("grep SigIgn /proc/self/status > c:\\sig.txt");
  struct sigaction after {};
  sigaction(SIGINT, &before, &after);
  const sighandler_t quit = signal(SIGQUIT, SIG_DFL);
  EXPECT_EQ(after.sa_handler, &NoteSignal);
  EXPECT_EQ(quit, SIG_IGN);
  const std::string line = Get("sig.txt");
  ASSERT_EQ(line.rfind("SigIgn:", 0), 0u) << line;
  const unsigned long long ignored = std::stoull(line.substr(7), nullptr, 16);
  EXPECT_EQ(ignored & ((1ull << (SIGINT - 1)) | (1ull << (SIGQUIT - 1))), 0u);
}

TEST_F(InterpreterTest, EditOpensTheFileInTheEditorOnTheTerminal) {
  Put("LOG.TXT", "x");
  options_.editor = Script("ed.sh", "echo \"$@\" > " + root_ + "/edited");
  Run("edit \\log.txt");
  EXPECT_EQ(Get("edited"), Resolve(drives_, "\\log.txt").path + "\n");
  EXPECT_EQ(output_.suspended, 1);
  EXPECT_EQ(output_.resumed, 1);
}

TEST_F(InterpreterTest, EmptyLineIsTheShellOnTheTerminal) {
  options_.shell = Script("shell.sh", "echo \"[$*]\" > " + root_ + "/shell-ran");
  Run("   ");
  EXPECT_EQ(Get("shell-ran"), "[]\n");
  EXPECT_EQ(output_.suspended, 1);
  EXPECT_EQ(output_.resumed, 1);
}

TEST_F(InterpreterTest, ProgramThatCannotRunIsABadCommand) {
  Put("NOEXEC", "not a program");
  chmod((root_ + "/NOEXEC").c_str(), 0755);
  options_.editor = root_ + "/NOEXEC";
  Run("nosuchprogram");
  Run("edit \\x.txt");
  Run("c:\\noexec");
  EXPECT_EQ(output_.messages, std::vector<std::string>(3, "Bad command or file name"));
}

// A stand-in interpreter gets "/C" and the whole line and does the redirection itself; its
// standard error reaches the messages.
TEST_F(InterpreterTest, StandInInterpreterRunsEveryLine) {
  options_.comspec = Script(
      "command.sh", "printf '%s\\n' \"$@\" >> " + root_ + "/lines\necho 'File not found' >&2");
  Run("dir c:\\*.txt /s > c:\\tempdir.tm~");
  EXPECT_EQ(Get("lines"), "/C\ndir c:\\*.txt /s > c:\\tempdir.tm~\n");
  // Made empty before the stand-in runs, as a built-in command's file is.
  EXPECT_TRUE(Has("tempdir.tm~"));
  EXPECT_EQ(Get("tempdir.tm~"), "");
  EXPECT_EQ(output_.messages, std::vector<std::string>{"File not found"});
  EXPECT_EQ(output_.suspended, 0);
  Run("");
  EXPECT_EQ(Get("lines"), "/C\ndir c:\\*.txt /s > c:\\tempdir.tm~\n\n");
  EXPECT_EQ(output_.suspended, 1);
}

TEST(RedirectionTest, WritingToAVolumeDriveIsRefused) {
  if (!test_support::FatToolsAvailable()) GTEST_SKIP() << "dosfstools and mtools are needed";
  test_support::FatImage image(12, 1440);
  image.Put("::/KEEP.TXT", "keep");
  test_support::TempTree home("home");
  DriveTable drives;
  drives.Map('C', home.root());
  drives.MapVolume('F', image.path(), FatVolume::Open(image.path()));
  struct : InterpreterOutput {
    void Out(std::string_view) override {}
    void Message(std::string_view) override {}
  } output;
  CommandInterpreter interpreter(drives, InterpreterOptions{}, output);
  EXPECT_EQ(test_support::ErrorOf([&] { interpreter.Run("dir > F:\\LIST.TXT"); }),
            kPermissionDenied);
  EXPECT_EQ(test_support::ErrorOf([&] { interpreter.Run("dir >> F:\\KEEP.TXT"); }),
            kPermissionDenied);
  EXPECT_EQ(image.Mtools("mtype", "::/KEEP.TXT"), "keep");
  EXPECT_EQ(image.Mtools("mdir", "-b ::"), "::/KEEP.TXT\n");
}

}  // namespace
}  // namespace host
