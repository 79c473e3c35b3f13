// Runs of the built program in Command Mode on real temporary trees, standard output captured
// through a pipe and compared byte for byte: each row once, as the screen finally shows it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/run_texts.h"
#include "support/stand_in.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using Outcome = test_support::ChildResult;

class CommandModeBinary : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(base_ / "c");
    fs::create_directories(base_ / "e" / "sub");
    fs::create_directories(base_ / "e" / "My Files");
    File("e/a.txt", 100);
    File("e/b.bin", 5000);
    File("e/sub/c.dat", 4096);
    File("e/sub/empty", 0);
    File("e/My Files/note.txt", 10);
  }

  void File(const std::string& name, std::uintmax_t size) {
    std::ofstream(base_ / name, std::ios::binary) << std::string(size, 'x');
  }

  /// `out_file`, when given, takes standard output instead of the pipe.
  Outcome Run(const std::vector<std::string>& args, const std::string& system = "",
              const std::string& comspec = "", const char* out_file = nullptr) {
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TZ=UTC",
                                    "TALLYGAP_DRIVE_C=" + (base_ / "c").string(),
                                    "TALLYGAP_DRIVE_E=" + (base_ / "e").string()};
    if (!system.empty()) env.push_back("TALLYGAP_SYSTEM=" + system);
    if (!comspec.empty()) env.push_back("TALLYGAP_COMSPEC=" + comspec);
    env.insert(env.end(), extra_env_.begin(), extra_env_.end());
    std::vector<std::string> argv = {TALLYGAP_BINARY_DIR "/tallygap"};
    argv.insert(argv.end(), args.begin(), args.end());
    const Outcome outcome = test_support::RunChild({
        .argv = argv,
        .environment = &env,
        .out_file = out_file != nullptr ? out_file : "",
        // The stand-in interpreter of a test finds the program by this file.
        .pid_file = (base_ / "pid").string(),
    });
    EXPECT_FALSE(outcome.timed_out);
    return outcome;
  }

  /// The scratch folder of drive C: holds nothing after a run.
  bool ScratchEmpty() const { return fs::is_empty(base_ / "c"); }

  test_support::TempTree tree_{"e2e"};
  const fs::path base_ = tree_.root();
  std::vector<std::string> extra_env_;  // more of the program's environment
};

using test_support::Heading;
using test_support::kHeader;
using test_support::kRule;

TEST_F(CommandModeBinary, TreeWithGivenSize) {
  const Outcome run = Run({"E:\\", "/4096"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, Heading("E:\\", " Selected Cluster Size ..... 4096 bytes") + kHeader +
                         " Short files             12,288            8,082      65.8        3 \n"
                         " Long files               8,192            3,192      39.0        1 \n" +
                         kRule +
                         " All files               20,480           11,274      55.0        4 \n");
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(ScratchEmpty());
}

TEST_F(CommandModeBinary, SingleFileAndQuotedLongName) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"e:\\b.bin", "/512"},
       Heading("E:\\B.BIN", " Selected Cluster Size ..... 512 bytes") + kHeader +
           " Short files                  0                0       0.0        0 \n"
           " Long files               5,120              120       2.3        1 \n" +
           kRule + " All files                5,120              120       2.3        1 \n"},
      {{"E:\\My Files", "/4096"},
       Heading("E:\\MY FILES", " Selected Cluster Size ..... 4096 bytes") + kHeader +
           " Short files              4,096            4,086      99.8        1 \n"
           " Long files                   0                0       0.0        0 \n" +
           kRule + " All files                4,096            4,086      99.8        1 \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const Outcome run = Run(c.args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.out);
    EXPECT_TRUE(ScratchEmpty());
  }
}

// A name found only in a sub-folder: the table, and nothing on standard error from the first
// listing, which looked for it in the target's folder alone.
TEST_F(CommandModeBinary, NameFoundOnlyInASubFolder) {
  const Outcome run = Run({"E:\\C.DAT @", "/4096"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, Heading("E:\\C.DAT", " Selected Cluster Size ..... 4096 bytes") + kHeader +
                         " Short files              4,096                0       0.0        1 \n"
                         " Long files                   0                0       0.0        0 \n" +
                         kRule +
                         " All files                4,096                0       0.0        1 \n");
  EXPECT_EQ(run.err, "");
}

// A file of 2 GiB or more is measured like any other.
TEST_F(CommandModeBinary, FileOfThreeGibibytes) {
  fs::resize_file(base_ / "e" / "sub" / "c.dat", 3ull << 30);
  const Outcome run = Run({"E:\\SUB\\C.DAT", "/4096"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            Heading("E:\\SUB\\C.DAT", " Selected Cluster Size ..... 4096 bytes") + kHeader +
                " Short files                  0                0       0.0        0 \n"
                " Long files       3,221,225,472                0       0.0        1 \n" +
                kRule + " All files        3,221,225,472                0       0.0        1 \n");
}

// The two limits the README and the manual show: a size beyond single precision is read as
// the nearest single, and a figure of 10^10 or more is printed whole after its "%" mark.
TEST_F(CommandModeBinary, FiguresBeyondSinglePrecisionAndTheirPicture) {
  fs::resize_file(base_ / "e" / "sub" / "c.dat", 16777217);
  const Outcome big = Run({"E:\\SUB\\C.DAT", "/4096"});
  EXPECT_EQ(big.status, 0);
  EXPECT_NE(big.out.find(" All files           16,777,216                0       0.0        1 \n"),
            std::string::npos)
      << big.out;
  fs::create_directories(base_ / "e" / "videos");
  for (const char* name : {"1.mp4", "2.mp4", "3.mp4"}) {
    File("e/videos/" + std::string(name), 0);
    fs::resize_file(base_ / "e" / "videos" / name, 4000000000);
  }
  const Outcome videos = Run({"E:\\VIDEOS", "/32768"});
  EXPECT_EQ(videos.status, 0);
  EXPECT_NE(
      videos.out.find(" Long files       %12,000,067,584           67,584       0.0        3 \n"),
      std::string::npos)
      << videos.out;
}

TEST_F(CommandModeBinary, EndsWithAMessage) {
  struct Case {
    std::vector<std::string> args;
    std::string system;
    std::string out;
  };
  const Case cases[] = {
      {{"E:\\", "/X"}, "", "Invalid command ...\n"},
      {{"E:\\My Files", "/4096"}, "dos", "Invalid filespec - unacceptable character(s)\n"},
      {{"E:\\*.XYZ", "/4096"},
       "",
       "\n drive:[path][file] ........ E:\\*.XYZ\n"
       " Selected Cluster Size ..... 4096 bytes\n\nNo file(s) found\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.system);
    const Outcome run = Run(c.args, c.system);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, c.out);
    EXPECT_TRUE(ScratchEmpty());
  }
}

// A signal that arrives while a listing is made ends the process by that signal, so a run cut
// short never passes for a complete one. The stand-in interpreter sends it.
TEST_F(CommandModeBinary, SignalDuringTheListingEndsTheRun) {
  const std::string comspec = test_support::StandIn(
      base_ / "comspec.sh",
      test_support::AnsweringInterpreter(
          "[ -e \"$file\" ] && kill -TERM $(cat \"$TALLYGAP_DRIVE_C/../pid\")\n"
          "        printf ' V\\r\\n S\\r\\n\\r\\n"
          "A        TXT           100 05-31-94   6:22a\\r\\n' > \"$file\""));
  const Outcome run = Run({"E:\\", "/4096"}, "", comspec);
  EXPECT_EQ(run.signal, SIGTERM);
  EXPECT_EQ(run.out.find("File Type"), std::string::npos);
  EXPECT_TRUE(ScratchEmpty());
}

// The conventions of a Linux tool: the help and the version at once, status 0, nothing
// written to C:; an option the program does not know is a usage error on standard error. A
// first "--" leaves the DOS command line after it as it is.
TEST_F(CommandModeBinary, HelpVersionAndUsageErrors) {
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out_start;  // the whole of it, or its first line
    std::string err;
  } cases[] = {
      {{"--version"}, 0, "tallygap " TALLYGAP_VERSION "\n", ""},
      {{"-V"}, 0, "tallygap " TALLYGAP_VERSION "\n", ""},
      {{"--help"}, 0, "Usage: tallygap DRIVE:[PATH][NAME] [@] [/SIZE | //[SIZE]]", ""},
      {{"-h"}, 0, "Usage: tallygap DRIVE:[PATH][NAME] [@] [/SIZE | //[SIZE]]", ""},
      {{"--bogus"},
       2,
       "",
       "tallygap: unrecognized option '--bogus'\nTry 'tallygap --help' for more information.\n"},
      {{"--help", "extra"},
       2,
       "",
       "tallygap: extra operand 'extra'\nTry 'tallygap --help' for more information.\n"},
      {{"-x"}, 1, "Invalid filespec - no target drive:\n", ""},
      {{"--", "--help"}, 1, "Invalid filespec - no target drive:\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const Outcome run = Run(c.args);
    EXPECT_EQ(run.status, c.status);
    if (c.out_start.ends_with('\n') || c.out_start.empty()) {
      EXPECT_EQ(run.out, c.out_start);
    } else {
      EXPECT_EQ(run.out.substr(0, run.out.find('\n')), c.out_start);
      EXPECT_TRUE(run.out.ends_with("\nThe manual: man tallygap\n")) << run.out;
    }
    EXPECT_EQ(run.err, c.err);
    EXPECT_TRUE(ScratchEmpty());
  }
  // "/?" waits at its prompt; the end of the input is Esc there, and the text ends as written.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"/?"}, {"--", "/?"}}) {
    SCOPED_TRACE(args.back());
    const Outcome usage = Run(args);
    EXPECT_EQ(usage.status, 0);
    const std::string prompt =
        "\n\nPress <Esc> to end or <any other key> to see Cluster size vs Partition size.";
    ASSERT_GE(usage.out.size(), prompt.size());
    EXPECT_EQ(usage.out.substr(0, 14), "\nTALLYGAP 2.2\n");
    EXPECT_EQ(usage.out.substr(usage.out.size() - prompt.size()), prompt);
  }
}

// Names and folder paths holding "-": a single file, a pattern, a folder of such names, and a
// folder path whose " Directory of" line has its "-" beyond column 30.
TEST_F(CommandModeBinary, NamesAndPathsWithDashes) {
  fs::create_directories(base_ / "e" / "DOCS");
  fs::create_directories(base_ / "e" / "AAAAAAAA" / "BBBBBBBB" / "CC-D" / "SUB");
  File("e/DOCS/MY-FILE.TXT", 5000);
  File("e/DOCS/MY-NOTE.TXT", 100);
  File("e/AAAAAAAA/BBBBBBBB/CC-D/FILE.TXT", 100);
  File("e/AAAAAAAA/BBBBBBBB/CC-D/SUB/FILE.TXT", 5000);
  const std::string one_long =
      kHeader + " Short files                  0                0       0.0        0 \n" +
      " Long files               8,192            3,192      39.0        1 \n" + kRule +
      " All files                8,192            3,192      39.0        1 \n";
  const std::string both =
      kHeader + " Short files              4,096            3,996      97.6        1 \n" +
      " Long files               8,192            3,192      39.0        1 \n" + kRule +
      " All files               12,288            7,188      58.5        2 \n";
  const std::string one_short =
      kHeader + " Short files              4,096            3,996      97.6        1 \n" +
      " Long files                   0                0       0.0        0 \n" + kRule +
      " All files                4,096            3,996      97.6        1 \n";
  const struct {
    const char* target;
    std::string table;
  } cases[] = {
      {"E:\\DOCS\\MY-FILE.TXT", one_long},
      {"E:\\DOCS\\MY-*.*", both},
      {"E:\\DOCS", both},
      {"E:\\AAAAAAAA\\BBBBBBBB\\CC-D\\FILE.TXT", one_short},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const Outcome run = Run({c.target, "/4096"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, Heading(c.target, " Selected Cluster Size ..... 4096 bytes") + c.table);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(ScratchEmpty());
  }
}

// A target that code page 437 cannot write is refused, never widened into a pattern; named by
// its short name, the entry alone is measured.
TEST_F(CommandModeBinary, TargetCodePage437CannotWrite) {
  fs::create_directories(base_ / "e" / "cjk" / "\u65E5\u672C");
  File("e/cjk/\u65E5\u672C.txt", 100);
  File("e/cjk/ab.txt", 5000);
  for (const char* target : {"E:\\cjk\\\u65E5\u672C.txt", "E:\\cjk\\\u65E5\u672C"}) {
    SCOPED_TRACE(target);
    const Outcome run = Run({target, "/4096"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "The command line holds U+65E5 (\u65E5), which code page 437 cannot write: name the "
              "entry by its short name, as tallygap-host 'DIR E:\\cjk' lists it\n");
    EXPECT_TRUE(ScratchEmpty());
  }
  const Outcome run = Run({"E:\\CJK\\__~1.TXT", "/4096"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            Heading("E:\\CJK\\__~1.TXT", " Selected Cluster Size ..... 4096 bytes") + kHeader +
                " Short files              4,096            3,996      97.6        1 \n"
                " Long files                   0                0       0.0        0 \n" +
                kRule + " All files                4,096            3,996      97.6        1 \n");
}

// Reports of a stand-in interpreter that no DOS writes: a size beyond single precision, a unit
// that no allocation unit can be, a size field of three million separators.
TEST_F(CommandModeBinary, ForeignReports) {
  const std::string entry = "A        TXT           100 05-31-94   6:22a";
  const struct {
    const char* name;
    std::string listing_line;  // shell text for printf, the listing holds it twice
    const char* unit;          // the disk-check report's unit line, for a run without a size
    std::string out_end;
    int status;
  } cases[] = {
      {"1E300 bytes", "HUGE     DAT         1E300 05-31-94   6:22a", nullptr,
       "\nNo file(s) found\n", 1},
      {"a unit of -4096", entry, "  -4,096 bytes in each allocation unit",
       "Cluster size not detected --- selected size required.\n", 1},
      {"three million separators",
       "BIG      TXT  1$(head -c 3000000 /dev/zero | tr '\\0' ,)x 12-31-99  1:00p", nullptr,
       " All files                8,192            8,190     100.0        2 \n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string line = std::string("\"") + c.listing_line + "\"";
    const std::string comspec = test_support::StandIn(
        base_ / "comspec.sh",
        test_support::AnsweringInterpreter(
            "printf ' V\\r\\n S\\r\\n\\r\\n%s\\r\\n%s\\r\\n' " + line + " " + line + " > \"$file\"",
            std::string("printf '%s\\r\\n' '") + (c.unit != nullptr ? c.unit : "") +
                "' > \"$file\""));
    const Outcome run = Run({"E:\\", c.unit != nullptr ? "//" : "/4096"}, "", comspec);
    EXPECT_EQ(run.status, c.status) << run.err;
    ASSERT_GE(run.out.size(), c.out_end.size());
    EXPECT_EQ(run.out.substr(run.out.size() - c.out_end.size()), c.out_end);
    EXPECT_EQ(run.out.find("INF"), std::string::npos);
    EXPECT_EQ(run.out.find("NAN"), std::string::npos);
    EXPECT_TRUE(ScratchEmpty());
  }
}

// A program the run starts is ended with it: a stand-in interpreter that hangs, and what it
// started, are gone when a signal ends the run, and so are the scratch files.
TEST_F(CommandModeBinary, SignalEndsAHangingStandInAndItsGroup) {
  const std::string comspec =
      test_support::StandIn(base_ / "comspec.sh",
                            "sleep 60 &\n"
                            "echo $! > \"$TALLYGAP_DRIVE_C/../sleeper\"\n"
                            "(sleep 0.3; kill -$SIGNAL $(cat \"$TALLYGAP_DRIVE_C/../pid\")) &\n"
                            "wait\n");
  for (const auto& [name, number] :
       {std::pair{"TERM", SIGTERM}, {"INT", SIGINT}, {"HUP", SIGHUP}}) {
    SCOPED_TRACE(name);
    extra_env_ = {std::string("SIGNAL=") + name};
    const auto start = std::chrono::steady_clock::now();
    const Outcome run = Run({"E:\\", "/4096"}, "", comspec);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.signal, number);
    EXPECT_LT(took, std::chrono::seconds(10)) << "the run waited for its child";
    std::ifstream sleeper_file(base_ / "sleeper");
    pid_t sleeper = 0;
    ASSERT_TRUE(sleeper_file >> sleeper);
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
      // Ended, or a zombie that only waits for its new parent to reap it.
      std::ifstream stat("/proc/" + std::to_string(sleeper) + "/stat");
      std::string pid, command, state;
      gone = !(stat >> pid >> command >> state) || state == "Z";
      if (!gone) usleep(20000);
    }
    EXPECT_TRUE(gone) << "the stand-in's own child outlived the run";
    if (!gone) kill(sleeper, SIGKILL);
    EXPECT_TRUE(ScratchEmpty());
  }
}

// Without a size the cluster size comes from CHKDSK on the target's drive.
TEST_F(CommandModeBinary, DetectedSizeWithoutSubdirectories) {
  const Outcome run = Run({"E:\\SUB", "//"});
  EXPECT_EQ(run.status, 0);
  const std::string start =
      "\n drive:[path][file] ........ E:\\SUB (w/o subdir files)\n"
      " Actual Cluster Size ....... ";
  EXPECT_EQ(run.out.substr(0, start.size()), start);
  EXPECT_NE(run.out.find(" All files   "), std::string::npos);
  EXPECT_TRUE(ScratchEmpty());
}

// Results that could not be written (a full disk) are no ordinary end.
TEST_F(CommandModeBinary, StandardOutputThatCannotBeWrittenEndsWithAnError) {
  const Outcome run = Run({"E:\\", "/4096"}, "", "", "/dev/full");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tallygap: standard output could not be written\n");
  EXPECT_TRUE(ScratchEmpty());
}

}  // namespace
