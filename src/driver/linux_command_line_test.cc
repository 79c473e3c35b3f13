// The Linux command line against a stand-in system: which command lines take the Linux way
// in, and what each prints and returns; the comparison's options as values; how a target with
// a colon and a --volume are read.
#include "driver/linux_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/compare_options.h"
#include "driver/option_table.h"
#include "support/stand_in_system.h"

namespace driver {
namespace {

using test_support::StandInSystem;

const std::string kHint = "Try 'tallygap --help' for more information.\n";
const std::string kVersion = "tallygap " TALLYGAP_VERSION "\n";

struct Argv {
  explicit Argv(std::vector<std::string> args) : words(std::move(args)) {
    words.insert(words.begin(), "tallygap");
    for (std::string& word : words) pointers.push_back(word.data());
    pointers.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(words.size()); }
  char** argv() { return pointers.data(); }
  std::vector<std::string> words;
  std::vector<char*> pointers;
};

int RunLine(StandInSystem& system, const std::vector<std::string>& args) {
  Argv argv(args);
  return RunLinuxCommandLine(argv.argc(), argv.argv(), system);
}

std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += "[" + arg + "]";
  return text;
}

// A first word that begins with "--", -h or -V, or a comparison's option further on, takes the
// Linux way; every other command line is DOS's, words of two dashes in a DOS name included.
TEST(LinuxCommandLine, IsToldApartFromTheDosCommandLine) {
  const struct {
    std::vector<std::string> args;
    bool linux_way;
    int dos_start = 1;
  } cases[] = {
      {{}, false},
      {{"--help"}, true},
      {{"--HELP"}, true},
      {{"--bogus"}, true},
      {{"--help", "extra"}, true},
      {{"-h"}, true},
      {{"-V"}, true},
      {{"-H"}, false},
      {{"-v"}, false},
      {{"-V", "x"}, true},
      {{"-hV"}, true},
      {{"-hx"}, false},
      {{"/?"}, false},
      {{"/HELP"}, false},
      {{"C:\\DATA", "/4096"}, false},
      {{"photos", "--compare"}, true},
      {{"photos", "--compar"}, true},
      {{"photos", "--volume=4G"}, true},
      {{"C:\\X", "--help"}, false},
      {{"C:\\MY", "--FILES"}, false},
      {{"C:\\X", "--c"}, false},  // --compare or --cluster: no option
      {{"x", "--", "--compare"}, false},
      {{"--"}, false, 2},
      {{"--", "--help"}, false, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    Argv argv(c.args);
    EXPECT_EQ(IsLinuxCommandLine(argv.argc(), argv.argv()), c.linux_way);
    EXPECT_EQ(DosArgumentsStart(argv.argc(), argv.argv()), c.dos_start);
  }
}

// What each command line prints: the help pages and the version at once, every fault of the
// options in getopt's words on standard error with the hint, status 2.
TEST(LinuxCommandLine, AnswersAndUsageErrors) {
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {{"--help"}, 0, ProgramHelp(), ""},
      {{"-h"}, 0, ProgramHelp(), ""},
      {{"--he"}, 0, ProgramHelp(), ""},
      {{"--version"}, 0, kVersion, ""},
      {{"-V"}, 0, kVersion, ""},
      {{"--vers"}, 0, kVersion, ""},
      {{"--version", "--help"}, 0, kVersion, ""},
      {{"--compare", "--version"}, 0, kVersion, ""},
      {{"--compare", "--help"}, 0, CompareHelp(), ""},
      {{"photos", "--compare", "-h"}, 0, CompareHelp(), ""},
      {{"--bogus"}, 2, "", "tallygap: unrecognized option '--bogus'\n" + kHint},
      {{"--HELP"}, 2, "", "tallygap: unrecognized option '--HELP'\n" + kHint},
      {{"--bogus=1"}, 2, "", "tallygap: unrecognized option '--bogus=1'\n" + kHint},
      {{"--help", "extra"}, 2, "", "tallygap: extra operand 'extra'\n" + kHint},
      {{"-V", "x"}, 2, "", "tallygap: extra operand 'x'\n" + kHint},
      {{"--help=x"}, 2, "", "tallygap: option '--help' doesn't allow an argument\n" + kHint},
      {{"--compare", "t", "--bytes=1"},
       2,
       "",
       "tallygap: option '--bytes' doesn't allow an argument\n" + kHint},
      {{"--compare", "t", "--c"},
       2,
       "",
       "tallygap: option '--c' is ambiguous; possibilities: '--compare' '--cluster'\n" + kHint},
      {{"--compare", "t", "--volume"},
       2,
       "",
       "tallygap: option '--volume' requires an argument\n" + kHint},
      {{"--compare", "-x", "t"}, 2, "", "tallygap: invalid option -- 'x'\n" + kHint},
      {{"--compare", "-hx"}, 2, "", "tallygap: invalid option -- 'x'\n" + kHint},
      {{"--volu", "4G", "t"}, 2, "", "tallygap: this option needs --compare: '--volume'\n" + kHint},
      {{"t", "--top", "3", "--compare", "--cluster", "3000"},
       2,
       "",
       "tallygap: invalid cluster size '3000' (512 bytes to 32M, a power of two)\n" + kHint},
      {{"--compare"}, 2, "", "tallygap: missing TARGET\n" + kHint},
      {{"--compare", "t", "u"}, 2, "", "tallygap: extra operand 'u'\n" + kHint},
      {{"--compare", "--fs", "fat,ntfs", "t"},
       2,
       "",
       "tallygap: invalid argument 'fat,ntfs' for '--fs' (a comma list of fat12, fat16, fat32, "
       "exfat, fat)\n" +
           kHint},
      {{"--compare", "--margin", "101", "t"},
       2,
       "",
       "tallygap: invalid margin '101' (a percent from 0 to 100)\n" + kHint},
      {{"--compare", "t", "--format", "xml"},
       2,
       "",
       "tallygap: invalid argument 'xml' for '--format' (text, csv or json)\n" + kHint},
      {{"--compare", "--bogus\x1b[2J", "t"},
       2,
       "",
       "tallygap: unrecognized option '--bogus?[2J'\n" + kHint},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    StandInSystem system;
    EXPECT_EQ(RunLine(system, c.args), c.status);
    EXPECT_EQ(system.out, c.out);
    EXPECT_EQ(system.err, c.err);
  }
}

// A --volume is a size when the whole argument reads as one, a path when it is written as no
// size is, and a usage error in between.
TEST(LinuxCommandLine, VolumeIsASizeOrAPath) {
  const struct {
    const char* volume;
    int status;
    std::string err;
  } cases[] = {
      {"4G", 0, ""},
      {"2024.img", 1, "tallygap: cannot access '2024.img': No such file or directory\n"},
      {"./4G", 1, "tallygap: cannot access './4G': No such file or directory\n"},
      {" 4G", 2, "tallygap: invalid volume size ' 4G'\n" + kHint},
      {"+4G", 2, "tallygap: invalid volume size '+4G'\n" + kHint},
      {"-1", 2, "tallygap: invalid volume size '-1'\n" + kHint},
      {"4Gb", 2, "tallygap: invalid volume size '4Gb'\n" + kHint},
      {"", 2, "tallygap: invalid volume size ''\n" + kHint},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.volume);
    StandInSystem system;
    host::PathFacts& folder = system.paths["photos"];
    folder.kind = host::PathKind::kFolder;
    folder.absolute = "/home/u/photos";
    EXPECT_EQ(RunLine(system, {"--compare", "photos", "--volume", c.volume, "--format=json"}),
              c.status);
    EXPECT_EQ(system.err, c.err);
  }
}

// --fs and --margin as values; a later option overrides an earlier one.
TEST(LinuxCommandLine, FormatsAndMargin) {
  using host::FileSystem;
  const struct {
    std::vector<std::string> args;
    std::vector<FileSystem> formats;
    double margin;
  } cases[] = {
      {{}, {FileSystem::kFat16, FileSystem::kFat32}, 1},
      {{"--fs=exfat"}, {FileSystem::kExfat}, 1},
      {{"--fs", "exfat,fat"}, {FileSystem::kFat16, FileSystem::kFat32, FileSystem::kExfat}, 1},
      {{"--fs", "fat12"}, {FileSystem::kFat12}, 1},
      {{"--fs", "fat32,fat16,fat32"}, {FileSystem::kFat16, FileSystem::kFat32}, 1},
      {{"--fs", "exfat", "--fs", "fat12,fat16"}, {FileSystem::kFat12, FileSystem::kFat16}, 1},
      {{"--margin", "0"}, {FileSystem::kFat16, FileSystem::kFat32}, 0},
      {{"--margin=2.5"}, {FileSystem::kFat16, FileSystem::kFat32}, 2.5},
      {{"--mar", "100"}, {FileSystem::kFat16, FileSystem::kFat32}, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    std::vector<std::string> words = c.args;
    words.push_back("t");
    std::string error;
    const auto read = ReadLongOptions(words, LongOptions(), error);
    ASSERT_TRUE(read) << error;
    const auto options = CompareOptionsOf(*read, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->formats, c.formats);
    EXPECT_EQ(options->margin_percent, c.margin);
    EXPECT_EQ(options->target, "t");
  }
  for (const char* list : {"", "fat,", ",fat", "FAT", "fat16 ", "ntfs"}) {
    SCOPED_TRACE(list);
    std::string error;
    const std::vector<std::string> words = {"--fs", list, "t"};
    EXPECT_FALSE(CompareOptionsOf(*ReadLongOptions(words, LongOptions(), error), error));
  }
  for (const char* margin : {"", "-1", "1.", ".5", "100.5", "1e1", "0.0001", "1%"}) {
    SCOPED_TRACE(margin);
    std::string error;
    const std::vector<std::string> words = {"--margin", margin, "t"};
    EXPECT_FALSE(CompareOptionsOf(*ReadLongOptions(words, LongOptions(), error), error));
  }
}

// A letter and a colon make a DOS target only on a drive that is defined; else, and after
// "./", the target is a Linux path.
TEST(LinuxCommandLine, ATargetWithAColonIsDosOnlyOnADefinedDrive) {
  const struct {
    const char* target;
    const char* read_as;
  } cases[] = {
      {"c:photos", "dos"},
      {"C:\\DATA", "dos"},
      {"x:photos", "folder"},
      {"./c:photos", "folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    StandInSystem system;
    host::PathFacts& folder = system.paths[c.target];
    folder.kind = host::PathKind::kFolder;
    folder.absolute = "/home/u/photos";
    EXPECT_EQ(RunLine(system, {"--compare", "--format=json", c.target}), 0) << system.err;
    EXPECT_NE(system.out.find("\"read_as\": \"" + std::string(c.read_as) + "\""), std::string::npos)
        << system.out;
  }
}

// An image whose boot sector describes more than the file holds is refused, unless it is to
// be measured as one file.
TEST(LinuxCommandLine, AnImageCutShortIsRefused) {
  StandInSystem system;
  host::PathFacts& image = system.paths["cut.img"];
  image.kind = host::PathKind::kFile;
  image.absolute = "/home/u/cut.img";
  image.bytes = 1000000;
  system.cut_short.insert("/home/u/cut.img");
  EXPECT_EQ(RunLine(system, {"--compare", "cut.img"}), 1);
  EXPECT_EQ(system.err,
            "tallygap: 'cut.img' holds a FAT volume cut short (truncated: the volume is larger "
            "than the file; --as-file measures it as one file)\n");
  EXPECT_EQ(system.out, "");
  StandInSystem as_file;
  as_file.paths = system.paths;
  as_file.cut_short = system.cut_short;
  EXPECT_EQ(RunLine(as_file, {"--compare", "--as-file", "--format=json", "cut.img"}), 0);
  EXPECT_NE(as_file.out.find("\"read_as\": \"file\""), std::string::npos) << as_file.out;
}

TEST(LinuxCommandLine, AnAnswerThatCannotBeWrittenIsAFailure) {
  StandInSystem system;
  system.writable = false;
  EXPECT_EQ(RunLine(system, {"--help"}), 1);
  EXPECT_EQ(system.err, "tallygap: standard output could not be written\n");
}

// Both pages say which volumes a target or a drive may be: FAT and exFAT alike.
TEST(LinuxCommandLine, HelpPagesNameTheVolumesRead) {
  const auto paragraph = [](const std::string& page, const std::string& start) {
    const std::size_t at = page.find(start);
    return at == std::string::npos ? std::string() : page.substr(at, page.find("\n\n", at) - at);
  };
  for (const std::string& page : {ProgramHelp(), CompareHelp()}) {
    EXPECT_NE(paragraph(page, "TARGET is").find("FAT or exFAT disk image"), std::string::npos)
        << page;
  }
  EXPECT_NE(paragraph(ProgramHelp(), "Drives:").find("FAT or exFAT disk image"), std::string::npos);
}

// Every line of the help pages fits 80 columns.
TEST(LinuxCommandLine, HelpPagesFitEightyColumns) {
  for (const std::string& page : {ProgramHelp(), CompareHelp()}) {
    std::size_t start = 0;
    while (start < page.size()) {
      const std::size_t end = page.find('\n', start);
      ASSERT_NE(end, std::string::npos);
      EXPECT_LE(end - start, 80u) << page.substr(start, end - start);
      start = end + 1;
    }
  }
}

}  // namespace
}  // namespace driver
