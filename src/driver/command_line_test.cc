// The command tail: every form of the Command Mode target, the help and mode tests, and the
// Menu Mode switches.
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include "driver/traps.h"
#include "host/hosts/memory_host.h"

namespace driver {

using run::ExitStatus;
using run::RunSettings;
using run::Trap;
namespace {

// One row of the target table. The defaults describe a plain, short-name, accepted command line
// without options, so a row spells out only what differs. The rows use designated initializers,
// which must follow the order in which the fields are declared here.
struct TargetCase {
  const char* tail;
  bool windows9x = false;
  // Accepted: the fields the parse fills. Refused: the lines printed.
  const char* target = "";
  // Expected in both `wildcard` and `waswildcard`. An "@" after the target sets it, but "@ //"
  // leaves it false because the double slash takes its place.
  bool wildcard = false;
  bool doubleslash = false;
  // Expected when a long name holds a blank, ";", "=" or ",". A "+" is also a long-name character,
  // yet C:\A+B is accepted without it.
  bool quotetarget = false;
  float clustersize = 0;  // 0: no size given
  bool debugmode = false;
  // Empty means the line is accepted. Otherwise these are the exact lines, in order, that
  // ParseTarget returns.
  std::vector<std::string> refusal = {};
};

// These vectors are copied into kTargetCases when it is initialised. Within one source file that
// happens in order of definition, so they must stay above the table.
const std::vector<std::string> kSizeList = {
    "Invalid cluster size ...", "[Size list: 512, 1024, 2048, 4096, 8192, 16384, 32768]"};
const std::vector<std::string> kInvalidCommand = {"Invalid command ..."};
const std::vector<std::string> kNoDrive = {"Invalid filespec - no target drive:"};
// Debug mode adds a second line that lists the characters. The debug rows therefore build their
// own pair from element 0 of this vector.
const std::vector<std::string> kUnacceptable = {"Invalid filespec - unacceptable character(s)"};

// The sizes pin the tolerance around each listed value. For 512, 500 and 524 are accepted while
// 499 and 525 are refused; for 32768, 33536 is the last value accepted and 33537 is refused. An
// accepted size is stored as the listed one, so 4000 and 4192 both become 4096, while 3000 lies
// between two ranges and is refused.
const TargetCase kTargetCases[] = {
    {.tail = "C:\\DATA /4096", .target = "C:\\DATA", .clustersize = 4096},
    {.tail = "C:\\DATA/4096", .target = "C:\\DATA", .clustersize = 4096},
    {.tail = "c:\\data /4096", .target = "C:\\DATA", .clustersize = 4096},
    {.tail = "C:\\DATA //", .target = "C:\\DATA", .doubleslash = true},
    {.tail = "C:\\DATA //8192", .target = "C:\\DATA", .doubleslash = true, .clustersize = 8192},
    {.tail = "C:\\DATA //0", .refusal = kInvalidCommand},
    {.tail = "C:\\DATA /X", .refusal = kInvalidCommand},
    {.tail = "C:\\DATA /", .refusal = kSizeList},
    {.tail = "C:\\DATA /4192", .target = "C:\\DATA", .clustersize = 4096},
    {.tail = "C:\\DATA /4000", .target = "C:\\DATA", .clustersize = 4096},
    {.tail = "C:\\DATA /500", .target = "C:\\DATA", .clustersize = 512},
    {.tail = "C:\\DATA /524", .target = "C:\\DATA", .clustersize = 512},
    {.tail = "C:\\DATA /1048", .target = "C:\\DATA", .clustersize = 1024},
    {.tail = "C:\\DATA /2000", .target = "C:\\DATA", .clustersize = 2048},
    {.tail = "C:\\DATA /8384", .target = "C:\\DATA", .clustersize = 8192},
    {.tail = "C:\\DATA /16000", .target = "C:\\DATA", .clustersize = 16384},
    {.tail = "C:\\DATA /33536", .target = "C:\\DATA", .clustersize = 32768},
    {.tail = "C:\\DATA /499", .refusal = kSizeList},
    {.tail = "C:\\DATA /525", .refusal = kSizeList},
    {.tail = "C:\\DATA /-512", .refusal = kSizeList},
    {.tail = "C:\\DATA /3000", .refusal = kSizeList},
    {.tail = "C:\\DATA /33537", .refusal = kSizeList},
    {.tail = "C:\\DATA/ /4096", .refusal = kInvalidCommand},
    {.tail = "C:\\DATA /4096/", .target = "C:\\DATA", .clustersize = 4096},
    // A value beyond single precision is passed over and reads as nothing typed.
    {.tail = "C:\\DATA /1E99", .refusal = kInvalidCommand},
    {.tail = "C:\\DATA\\README.TXT @", .target = "C:\\DATA\\README.TXT", .wildcard = true},
    {.tail = "C:\\DATA @ /4096", .target = "C:\\DATA", .wildcard = true, .clustersize = 4096},
    {.tail = "C:\\DATA @ //", .target = "C:\\DATA", .doubleslash = true},
    {.tail = "C:DATA /4096", .target = "C:\\DATA", .clustersize = 4096},
    {.tail = "C:X /4096", .target = "C:\\X", .clustersize = 4096},
    {.tail = "C:\\DATA\\ /4096", .target = "C:\\DATA", .clustersize = 4096},
    {.tail = "C: /4096", .target = "C:\\", .clustersize = 4096},
    {.tail = "C:\\ /4096", .target = "C:\\", .clustersize = 4096},
    {.tail = "A:\\ /512", .target = "A:\\", .clustersize = 512},
    {.tail = "CD\\X /4096", .refusal = kNoDrive},
    {.tail = "C:\\DATA>C:\\X /4096", .refusal = kUnacceptable},
    {.tail = "C:\\A|B /4096", .windows9x = true, .refusal = kUnacceptable},
    {.tail = "C:\\MY FILES /4096",
     .windows9x = true,
     .target = "C:\\MY FILES",
     .quotetarget = true,
     .clustersize = 4096},
    {.tail = "\"C:\\MY FILES\" /4096",
     .windows9x = true,
     .target = "C:\\MY FILES",
     .quotetarget = true,
     .clustersize = 4096},
    {.tail = "C:\\A;B=C,D /4096",
     .windows9x = true,
     .target = "C:\\A;B=C,D",
     .quotetarget = true,
     .clustersize = 4096},
    {.tail = "C:\\MY FILES /4096", .refusal = kUnacceptable},
    {.tail = "C:\\MY FILES /4096 D",
     .debugmode = true,
     .refusal = {kUnacceptable[0], "Filespec contains long filename chars: ' ; = <space>"}},
    {.tail = "C:\\A+B /4096", .windows9x = true, .target = "C:\\A+B", .clustersize = 4096},
    {.tail = "C:\\A[1] /4096", .refusal = kUnacceptable},
    {.tail = "C:\\A+B /4096 D",
     .debugmode = true,
     .refusal = {kUnacceptable[0], "Filespec contains long filename chars: ] [ + "}},
    {.tail = "C:\\DATA /4096 D", .target = "C:\\DATA", .clustersize = 4096, .debugmode = true},
    {.tail = "C:\\DATA D", .target = "C:\\DATA", .debugmode = true},
    // Quotes go after the debug test: a quoted name ending in " D" is no debug suffix.
    {.tail = "\"C:\\RECORD D\"", .windows9x = true, .target = "C:\\RECORD D", .quotetarget = true},
};

// Takes each row through the steps in the order ParseTarget relies on: upper-casing, the system
// prefix, the debug suffix and quotes, then the parse.
TEST(CommandLine, EveryTargetForm) {
  for (const TargetCase& c : kTargetCases) {
    SCOPED_TRACE(std::string(c.tail) + (c.windows9x ? " (long names)" : " (short names)"));
    // Host and run are built anew for each row, so no setting or printed text carries over to the
    // next.
    host::MemoryHost host;
    // The cmdlinerr trap has to be in force here: the /1E99 row expects the failed conversion to
    // be passed over and the parse to go on to its own refusal.
    run::Run run{.host = host, .trap = Trap::cmdlinerr, .handle_error = HandleError};
    RunSettings& s = run.settings;
    s.windows9x = c.windows9x;
    s.cmdmode = true;
    // The returned flag is not needed, as no row starts with /98. The call still matters because
    // it puts the tail into `cmdtail`, which the next two steps work on.
    TakeSystemPrefix(s, ReadTail(c.tail));
    TakeDebugSuffixAndQuotes(s);
    const std::vector<std::string> lines = ParseTarget(run);
    EXPECT_EQ(lines, c.refusal);
    // Checked for refused rows too, since the suffix is taken before the parse can refuse
    // anything.
    EXPECT_EQ(s.debugmode, c.debugmode);
    // A refusal may come halfway through the parse, so the target fields are compared only for
    // accepted rows.
    if (!c.refusal.empty()) continue;
    EXPECT_EQ(s.target, c.target);
    EXPECT_EQ(s.wildcard, c.wildcard);
    EXPECT_EQ(s.waswildcard, c.wildcard);
    EXPECT_EQ(s.doubleslash, c.doubleslash);
    EXPECT_EQ(s.nosubdirsasked, c.doubleslash);
    EXPECT_EQ(s.quotetarget, c.quotetarget);
    // A row without a size, such as "C:\DATA //", expects `sizegiven` false and a size of 0, which
    // is what makes the Command Mode pass detect the size.
    EXPECT_EQ(s.sizegiven, c.clustersize != 0);
    EXPECT_EQ(s.clustersize, c.clustersize);
    // ParseTarget hands its lines back and leaves the printing to its caller.
    EXPECT_EQ(host.out, "");
  }
}

// Sets `cmdtail` and `debugmode` directly, so the tails must already be in the upper-case, trimmed
// form that the earlier steps would leave.
TEST(CommandLine, DebugTraceMarksTheParse) {
  host::MemoryHost host;
  run::Run run{.host = host, .trap = Trap::cmdlinerr, .handle_error = HandleError};
  run.settings.cmdtail = "C:\\DATA /X";
  run.settings.debugmode = true;
  ParseTarget(run);
  EXPECT_EQ(run.settings.tracetext, "");  // refused before the slash part was done
  run.settings.cmdtail = "C:\\DATA /4096";
  // The same run is parsed again, so the trace text can only have come from this accepted line.
  ParseTarget(run);
  EXPECT_EQ(run.settings.tracetext, "step3");
}

TEST(CommandLine, PrefixHelpAndMode) {
  struct Case {
    const char* tail;
    bool prefix;
    HelpRequest help;
    bool command_mode;
  };
  // The help test sees the tail untrimmed: "/98/?" leaves "/?" and asks for help, while "/98 /?"
  // leaves " /?" and does not. "/?" may be followed by more text, but "/HELP ME" is no help
  // request.
  const Case cases[] = {
      {"", false, HelpRequest::kNone, false},
      {"C", false, HelpRequest::kNone, false},
      {"C:", false, HelpRequest::kNone, true},
      {"D", false, HelpRequest::kNone, false},
      {"/M", false, HelpRequest::kNone, false},
      {"/4096 C:\\DATA", false, HelpRequest::kNone, false},
      {"   c:\\data", false, HelpRequest::kNone, true},
      {"/?", false, HelpRequest::kUsage, false},
      {"/?X", false, HelpRequest::kUsage, false},
      {"/help", false, HelpRequest::kUsage, false},
      {"/HELP ME", false, HelpRequest::kNone, false},
      {"/ ?", false, HelpRequest::kReferenceAlone, false},
      {"/98", true, HelpRequest::kNone, false},
      {"/98 /?", true, HelpRequest::kNone, false},
      {"/98/?", true, HelpRequest::kUsage, false},
      {"/98 C:\\DATA", true, HelpRequest::kNone, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    RunSettings s;
    EXPECT_EQ(TakeSystemPrefix(s, ReadTail(c.tail)), c.prefix);
    EXPECT_EQ(s.windows9x, c.prefix);
    EXPECT_EQ(s.tracetext, c.prefix ? "DOS version not checked" : "");
    // Must run before the next step, which trims the blank that tells "/98 /?" from "/98/?".
    EXPECT_EQ(FindHelpRequest(s.cmdtail), c.help);
    TakeDebugSuffixAndQuotes(s);
    // Needs the trimmed tail: " /?" begins with a slash only once its blank is gone, and would
    // otherwise pass for a target.
    EXPECT_EQ(IsCommandModeTail(s.cmdtail), c.command_mode);
  }
}

TEST(CommandLine, MenuModeSwitches) {
  struct Case {
    const char* cmdtail;
    // For an accepted number this is one less than the number typed, with 1 wrapping to 11: /05
    // shows scheme 4 and /01 shows scheme 11.
    int scheme_shown;  // the scheme whose colours are in force
    bool mono, white, colors, viewlog;
    const char* viewer;
  };
  // /V takes the rest of the tail as the viewer's name, so in "/V /05" the number sets no colour.
  // Blanks before the name are dropped and those after it kept. /M wins over a number that follows
  // it, and /12 is out of range and changes nothing.
  const Case cases[] = {
      {"", 11, false, false, false, false, "EDIT"},
      {"/5", 11, false, false, false, false, "EDIT"},
      {"/05", 4, false, false, true, false, "EDIT"},
      {"/01", 11, false, false, true, false, "EDIT"},
      {"/02", 1, false, false, true, false, "EDIT"},
      {"/11", 10, false, false, true, false, "EDIT"},
      {"/12", 11, false, false, false, false, "EDIT"},
      {"/5 /V", 4, false, false, true, true, "EDIT"},
      {"/V /05", 11, false, false, false, true, "/05"},
      {"/M /V", 1, true, false, false, true, "EDIT"},
      {"/M/VLIST", 1, true, false, false, true, "LIST"},
      {"/W/V  MY VIEW ", 2, false, true, false, true, "MY VIEW "},
      {"/M /05", 1, true, false, false, false, "EDIT"},
  };
  // Scheme number -> {textcolor, hilitecolor, backcolor}.
  const int colours[12][3] = {{0, 0, 0},   {7, 15, 0},  {0, 9, 7},   {11, 14, 0},
                              {15, 11, 1}, {10, 14, 1}, {11, 15, 1}, {7, 15, 1},
                              {7, 11, 1},  {7, 3, 1},   {7, 3, 0},   {11, 14, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmdtail);
    RunSettings s;
    s.cmdtail = c.cmdtail;
    ParseSwitches(s);
    EXPECT_EQ(s.textcolor, colours[c.scheme_shown][0]);
    EXPECT_EQ(s.hilitecolor, colours[c.scheme_shown][1]);
    EXPECT_EQ(s.backcolor, colours[c.scheme_shown][2]);
    // `colorscheme` holds the scheme after the one shown, wrapping from 11 to 1. With scheme 4
    // shown it is 4 % 11 + 1 = 5, and with scheme 11 it is 11 % 11 + 1 = 1.
    EXPECT_EQ(s.colorscheme, c.scheme_shown % 11 + 1);
    EXPECT_EQ(s.monoswitch, c.mono);
    EXPECT_EQ(s.whiteswitch, c.white);
    EXPECT_EQ(s.colorswitch, c.colors);
    EXPECT_EQ(s.viewlog, c.viewlog);
    EXPECT_EQ(s.viewer, c.viewer);
  }
}

}  // namespace
}  // namespace driver
