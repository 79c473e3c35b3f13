// The trap rules: for each trap, mode and error, the outcome, what is printed, the listing's
// fate and the flags set.
#include "driver/traps.h"

#include <gtest/gtest.h>

#include "host/hosts/memory_host.h"
#include "run/scratch_files.h"

namespace driver {

using run::Attempt;
using run::DosError;
using run::ExitStatus;
using run::Outcome;
using run::OutcomeKind;
using run::Point;
using run::RunSettings;
using run::Trap;
using run::TrapDecided;
namespace {

// One bit for each setting a trap may raise, so that a case can name its whole expected set in one
// value. The two log settings are not among them: the test derives those from the trap itself.
enum Flag : unsigned {
  kReselect = 1,
  kRedonote = 2,
  kRedomenu = 4,
  kRedraw = 8,
  kReevaluate = 16,
};

// What one error must do under one trap. The fields before `kind` set the scene, the rest are
// expectations. A field left out takes its default: Menu Mode, no debug trace, no cluster size,
// nothing printed, listing kept, no flag, no beep. Designated initializers must follow the order
// of the fields here, so moving a field means reordering the cases.
struct TrapCase {
  const char* name;
  Trap trap;
  bool cmdmode = false;
  bool debugmode = false;
  float clustersize = 0;
  int number;
  OutcomeKind kind;
  Point point = Point::end;
  ExitStatus exit = ExitStatus::kOrdinary;
  const char* out = "";
  bool listing_deleted = false;
  unsigned flags = 0;
  int beeps = 0;
};

constexpr auto kEnd = OutcomeKind::kEnd;
constexpr auto kResume = OutcomeKind::kResume;
constexpr auto kPass = OutcomeKind::kPassover;
// kUnhandled and kBad come from enumerators of the same name in two enums: this one is the outcome
// kind, kBad the exit status.
constexpr auto kUnhandled = OutcomeKind::kUnhandled;
constexpr auto kRefused = ExitStatus::kRefused;
constexpr auto kBad = ExitStatus::kUnhandled;

// Several cases differ in one setting only, to pin down which rule wins. Error 62 under errtrap
// ends the run in Command Mode but resumes at selectdrive in Menu Mode; error 53 under cmdlinerr
// is passed over while the size is 0 and ends the run at 4096. The debug cases show the trace line
// after the message, apart from "errtrap 53", which expects no trace, and the cmdlinerr case
// without a size, which prints nothing at all.
const TrapCase kCases[] = {
    {.name = "filerr 245",
     .trap = Trap::filerr,
     .number = 245,
     .kind = kResume,
     .point = Point::restartcolors,
     .flags = kReselect | kRedonote | kRedomenu,
     .beeps = 1},
    {.name = "filerr 235",
     .trap = Trap::filerr,
     .number = 235,
     .kind = kResume,
     .point = Point::restartcolors,
     .flags = kReselect | kRedraw | kReevaluate},
    {.name = "filerr 53",
     .trap = Trap::filerr,
     .number = 53,
     .kind = kEnd,
     .exit = kRefused,
     .out = "\nFile not found... TallyGap closed.\n",
     .listing_deleted = true},
    {.name = "filerr 53 debug",
     .trap = Trap::filerr,
     .debugmode = true,
     .number = 53,
     .kind = kEnd,
     .exit = kRefused,
     .out = "\nFile not found... TallyGap closed.\nstep7; filerr: Error No. 53 \n",
     .listing_deleted = true},
    {.name = "filerr 62", .trap = Trap::filerr, .number = 62, .kind = kUnhandled, .exit = kBad},
    {.name = "logerr",
     .trap = Trap::logerr,
     .number = 70,
     .kind = kResume,
     .point = Point::menustart},
    {.name = "errtrap command",
     .trap = Trap::errtrap,
     .cmdmode = true,
     .clustersize = 4096,
     .number = 62,
     .kind = kEnd,
     .exit = kRefused,
     .out = "\nNo file(s) found\n",
     .listing_deleted = true},
    {.name = "errtrap command debug",
     .trap = Trap::errtrap,
     .cmdmode = true,
     .debugmode = true,
     .clustersize = 4096,
     .number = 238,
     .kind = kEnd,
     .exit = kRefused,
     .out = "\nNo file(s) found\nstep7; errtrap: Error No. 238 \n",
     .listing_deleted = true},
    {.name = "errtrap 53",
     .trap = Trap::errtrap,
     .debugmode = true,
     .number = 53,
     .kind = kEnd,
     .out = "\nTallyGap closed...\n"},
    {.name = "errtrap 246",
     .trap = Trap::errtrap,
     .number = 246,
     .kind = kResume,
     .point = Point::selectdrive,
     .flags = kReselect,
     .beeps = 1},
    {.name = "errtrap 6",
     .trap = Trap::errtrap,
     .number = 6,
     .kind = kResume,
     .point = Point::selectdrive,
     .flags = kReselect,
     .beeps = 1},
    {.name = "errtrap 62",
     .trap = Trap::errtrap,
     .number = 62,
     .kind = kResume,
     .point = Point::selectdrive,
     .flags = kReselect,
     .beeps = 1},
    {.name = "errtrap 238",
     .trap = Trap::errtrap,
     .number = 238,
     .kind = kResume,
     .point = Point::selectdrive,
     .flags = kReselect,
     .beeps = 1},
    {.name = "errtrap 70", .trap = Trap::errtrap, .number = 70, .kind = kUnhandled, .exit = kBad},
    {.name = "cmdlinerr menu",
     .trap = Trap::cmdlinerr,
     .clustersize = 4096,
     .number = 53,
     .kind = kPass},
    {.name = "cmdlinerr no size yet",
     .trap = Trap::cmdlinerr,
     .cmdmode = true,
     .debugmode = true,
     .number = 53,
     .kind = kPass},
    {.name = "cmdlinerr sized",
     .trap = Trap::cmdlinerr,
     .cmdmode = true,
     .clustersize = 4096,
     .number = 53,
     .kind = kEnd,
     .exit = kRefused,
     .out = "\nInvalid or inaccessible drive, path or file ....\n",
     .listing_deleted = true},
    {.name = "cmdlinerr sized debug",
     .trap = Trap::cmdlinerr,
     .cmdmode = true,
     .debugmode = true,
     .clustersize = 512,
     .number = 76,
     .kind = kEnd,
     .exit = kRefused,
     .out = "\nInvalid or inaccessible drive, path or file ....\nstep7; cmdlinerr: Error No. 76 \n",
     .listing_deleted = true},
    {.name = "nofileerr",
     .trap = Trap::nofileerr,
     .cmdmode = true,
     .clustersize = 4096,
     .number = 247,
     .kind = kEnd,
     .exit = kRefused,
     .out = "No file(s) found\n",
     .listing_deleted = true},
    {.name = "nofileerr debug",
     .trap = Trap::nofileerr,
     .cmdmode = true,
     .debugmode = true,
     .clustersize = 4096,
     .number = 247,
     .kind = kEnd,
     .exit = kRefused,
     .out = "No file(s) found\nstep7; dir finds no file; waswildcard = -1 \n",
     .listing_deleted = true},
    {.name = "no trap",
     .trap = Trap::none,
     .cmdmode = true,
     .clustersize = 4096,
     .number = 53,
     .kind = kUnhandled,
     .exit = kBad},
};

// Goes through HandleError instead of calling the traps, so the choice of the trap is tested along
// with its rules. Host and run are new for each case, so no flag, beep or deletion carries over.
TEST(Traps, RulesInOrder) {
  for (const TrapCase& c : kCases) {
    SCOPED_TRACE(c.name);
    host::MemoryHost host;
    // The listing must exist, or DeleteListing would skip the deletion and the cases that expect
    // it would fail.
    host.PutFile(std::string(run::kListing), "listing");
    run::Run run{.host = host, .trap = c.trap};
    RunSettings& s = run.settings;
    s.cmdmode = c.cmdmode;
    s.debugmode = c.debugmode;
    s.tracetext = "step7";
    s.clustersize = c.clustersize;
    // Fixed for all cases; it is what makes the nofileerr trace end in "-1 ".
    s.waswildcard = true;
    // Below 24, so nofileerr uses the row unchanged, and with row 1 the output starts directly
    // with "No file(s) found".
    s.resultrow = 1;
    // Both log settings start out true, so that logerr is seen to clear them and the other traps
    // to leave them alone.
    s.logready = true;
    s.viewlog = true;
    const Outcome outcome = HandleError(run, c.number);
    EXPECT_EQ(outcome.kind, c.kind);
    // Each kind gives meaning to one field: the point for a resume, the exit status for an end,
    // the number for an unhandled error. The others are fillers and are not compared.
    if (c.kind == kResume) {
      EXPECT_EQ(outcome.point, c.point);
    }
    if (c.kind == kEnd) {
      EXPECT_EQ(outcome.exit, c.exit);
    }
    if (c.kind == kUnhandled) {
      EXPECT_EQ(outcome.error, c.number);
    }
    host.console().Leave();  // a file receives the rows held for it at the run's end
    // Leaves out the Menu Mode resumes of errtrap, which place a note on the screen;
    // RedoNotesOnTheMenuScreen checks those cell by cell. The resumes of filerr and logerr are
    // compared and must print nothing.
    if (c.trap != Trap::errtrap || c.cmdmode || c.kind != kResume) {
      EXPECT_EQ(host.out, c.out);
    }
    // The host records the path in upper case. Comparing the whole list also catches a second
    // deletion or one of another file.
    EXPECT_EQ(host.deleted, c.listing_deleted ? std::vector<std::string>{"C:\\TEMPDIR.TM~"}
                                              : std::vector<std::string>{});
    // Each flag is compared both ways, so one that is set without being expected fails as well.
    EXPECT_EQ(s.reselect, (c.flags & kReselect) != 0);
    EXPECT_EQ(s.redonote, (c.flags & kRedonote) != 0);
    EXPECT_EQ(s.redomenu, (c.flags & kRedomenu) != 0);
    EXPECT_EQ(s.redraw, (c.flags & kRedraw) != 0);
    EXPECT_EQ(s.reevaluate, (c.flags & kReevaluate) != 0);
    EXPECT_EQ(s.logready, c.trap != Trap::logerr);
    EXPECT_EQ(s.viewlog, c.trap != Trap::logerr);
    EXPECT_EQ(host.beeps, c.beeps);
  }
}

// The redo notes of the target choice blank their rows and print in the highlight colour.
TEST(Traps, RedoNotesOnTheMenuScreen) {
  struct Case {
    int number;
    const char* note;
    std::vector<std::pair<int, int>> blanked;  // row, columns from column 1
  };
  // One number for each of the two notes. Rows 19 to 23 in the second case come from the loop in
  // errtrap.
  const Case cases[] = {
      {246,
       "Drive A: or B: not acceptable ... Redo selection",
       {{18, 40}, {25, 80}, {16, 79}, {19, 50}}},
      {62,
       "Drive\\path\\file not acceptable ... Redo selection",
       {{18, 80}, {25, 80}, {16, 79}, {19, 80}, {20, 80}, {21, 80}, {22, 80}, {23, 80}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    host::MemoryHost host;
    run::Run run{.host = host, .trap = Trap::errtrap};
    RunSettings& s = run.settings;
    s.textcolor = 11;
    s.hilitecolor = 14;
    s.backcolor = 1;
    host::Console& console = host.console();
    console.TextMode();
    // Fills the screen with a visible letter, so that each blanked column shows as a space and
    // each untouched one as X. The text goes out without a line end, which after row 25 could move
    // the rows up.
    for (int row = 1; row <= 25; ++row) {
      console.Locate(row, 1);
      console.Print(std::string(80, 'X'), false);
    }
    const Outcome outcome = HandleError(run, c.number);
    EXPECT_EQ(outcome.kind, OutcomeKind::kResume);
    EXPECT_EQ(outcome.point, Point::selectdrive);
    const host::ScreenBuffer& screen = host.screen();
    for (const auto& [row, columns] : c.blanked) {
      SCOPED_TRACE(row);
      const std::string text = screen.Text(row);
      // Row 16 is blanked over 79 columns and then takes the note from column 2. For the first
      // note, 48 characters long, that is 1 space, the note, 30 spaces and the X left in column
      // 80.
      if (row == 16) {
        const std::string note(c.note);
        EXPECT_EQ(text, std::string(" ").append(note).append(78 - note.size(), ' ').append("X"));
      } else {
        // A width of 40 must leave 40 spaces followed by 40 X: blanking too much fails just as
        // blanking too little does.
        EXPECT_EQ(text, std::string(static_cast<std::size_t>(columns), ' ') +
                            std::string(static_cast<std::size_t>(80 - columns), 'X'));
      }
    }
    // Row 17 lies between two blanked rows and must not be touched.
    EXPECT_EQ(screen.Text(17), std::string(80, 'X'));
    // Column 2 holds the first letter of the note, so it must show the highlight colour 14 and not
    // the text colour 11.
    EXPECT_EQ(screen.at(16, 2).foreground, 14);
    EXPECT_EQ(screen.at(16, 2).background, 1);
    EXPECT_TRUE(s.reselect);
    EXPECT_EQ(host.beeps, 1);
  }
}

// The listing is deleted only when it exists; a missing one is no error.
TEST(Traps, MissingListingIsNotDeleted) {
  host::MemoryHost host;
  run::Run run{.host = host, .trap = Trap::errtrap};
  run.settings.cmdmode = true;
  // In Command Mode errtrap ends the run for 53 as for any other number, and so reaches
  // DeleteListing with no listing there.
  EXPECT_EQ(HandleError(run, 53).kind, OutcomeKind::kEnd);
  EXPECT_TRUE(host.deleted.empty());
}

// An error raised while a trap runs is unhandled, with its own number.
TEST(Traps, ErrorInsideATrapIsUnhandled) {
  host::MemoryHost host;
  host.PutFile(std::string(run::kListing), "listing");
  // The deletion fails only if it is tried, which is why the listing is put there first. Error 62
  // makes errtrap print its message and then delete; the failure there raises 70.
  host.Fail(host::MemoryHost::Op::kDelete, run::kListing, 70);
  run::Run run{.host = host, .trap = Trap::errtrap};
  run.settings.cmdmode = true;
  const Outcome outcome = HandleError(run, 62);
  EXPECT_EQ(outcome.kind, OutcomeKind::kUnhandled);
  EXPECT_EQ(outcome.error, 70);
}

// Passing over goes on after the failing operation; any other outcome leaves through
// TrapDecided, carrying what the trap decided.
TEST(Traps, AttemptPassesOverOrCarriesTheDecision) {
  host::MemoryHost host;
  // `handle_error` is the link through which Attempt, in the run code, reaches the traps of the
  // driver.
  run::Run run{.host = host, .trap = Trap::cmdlinerr, .handle_error = HandleError};
  run.settings.cmdmode = true;
  int after = 0;
  // The size is still 0, so cmdlinerr passes the error over and Attempt answers false; true means
  // that the operation ran to its end.
  EXPECT_FALSE(Attempt(run, [] { throw DosError(53); }));
  EXPECT_TRUE(Attempt(run, [&] { after = 1; }));
  EXPECT_EQ(after, 1);
  // With a size set, the same trap now ends the run, so Attempt must throw instead of returning.
  run.settings.clustersize = 4096;
  try {
    Attempt(run, [] { throw DosError(76); });
    // Reached only if Attempt returned; without it the test would pass even though nothing was
    // thrown.
    ADD_FAILURE() << "the trap's end did not leave the operation";
  } catch (const TrapDecided& decided) {
    EXPECT_EQ(decided.outcome.kind, OutcomeKind::kEnd);
    EXPECT_EQ(decided.outcome.exit, ExitStatus::kRefused);
  }
}

}  // namespace
}  // namespace driver
