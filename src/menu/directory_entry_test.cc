// The directory entry's character rules and the normal form of a typed path.
#include "menu/directory_entry.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/hosts/memory_host.h"
#include "host/keys.h"
#include "run/errors.h"

namespace menu {
namespace {

namespace keys = host::keys;

// Drives DirectoryEntry and NormaliseTarget against a host in memory: keys are queued first, the
// function runs through them, and then the result, the beeps, the settings and the screen are
// checked. An empty string in the queue stands for a moment without a key, which ends the entry's
// discarding of waiting keys. It therefore has to come before the keys meant as typing, and the
// queue has to end the entry with Enter or Esc.
class DirectoryEntryTest : public ::testing::Test {
 protected:
  DirectoryEntryTest() {
    host_.console().TextMode();
    run_.settings.textcolor = 11;
    run_.settings.hilitecolor = 14;
    run_.settings.backcolor = 1;
    run_.settings.definedir = true;
  }

  /// Types the keys one by one (a pause first, where the entry discards keys waiting).
  std::optional<std::string> Type(const std::vector<std::string>& typed) {
    host_.Keys({""});
    for (const std::string& key : typed) host_.Keys({key});
    return DirectoryEntry(run_);
  }

  host::MemoryHost host_;
  run::Run run_{.host = host_, .trap = run::Trap::errtrap};
};

std::vector<std::string> Chars(std::string_view text) {
  std::vector<std::string> typed;
  for (char c : text) typed.emplace_back(1, c);
  return typed;
}

TEST_F(DirectoryEntryTest, CharacterRules) {
  struct Case {
    const char* typed;
    bool windows9x;
    const char* expected;
    int beeps;
    bool quote;
  };
  // In the fourth row the first ":" is accepted because the text is one character long; the second
  // finds two characters and the last finds four, hence two beeps. The seventh row beeps once for
  // each of its seven separators and brackets, while under `windows9x` the same kinds of character
  // are accepted. Of those, a space or comma also asks for quotes, but "+" and the brackets do
  // not.
  static const Case kCases[] = {
      {"c:\\data\\sub", false, "C:\\DATA\\SUB", 0, false},
      {"_^$~!#%&-{}()@'`", false, "_^$~!#%&-{}()@'`", 0, false},
      {":c:", false, "C:", 1, false},  // ":" only as the second character
      {"c::\\x:", false, "C:\\X", 2, false},
      {"c:\\\\x", false, "C:\\X", 1, false},  // no second "\" in a row
      {".a..b", false, "A.B", 2, false},      // no "." first or after "."
      {"a b,c;d=e+f[g]", false, "ABCDEFG", 7, false},
      {"a b,c", true, "A B,C", 0, true},
      {"a+[b]", true, "A+[B]", 0, false},
      {"a*?b", false, "AB", 2, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.typed);
    // A new host for each case starts the beep count afresh and leaves no keys over from the case
    // before.
    host::MemoryHost host;
    host.console().TextMode();
    run::Run run{.host = host, .trap = run::Trap::errtrap};
    run.settings.windows9x = c.windows9x;
    // Starting from true makes the rows that expect false prove that DirectoryEntry resets the
    // flag itself.
    run.settings.quotetarget = true;  // each entry starts without quotes
    host.Keys({""});
    for (const std::string& key : Chars(c.typed)) host.Keys({key});
    host.Keys({keys::kEnter});
    EXPECT_EQ(DirectoryEntry(run).value_or("<cancelled>"), c.expected);
    EXPECT_EQ(host.beeps, c.beeps);
    EXPECT_EQ(run.settings.quotetarget, c.quote);
  }
}

TEST_F(DirectoryEntryTest, BackspaceAndExtendedKeysWhileTyping) {
  EXPECT_EQ(Type({keys::kBackspace, "a", "b", keys::kBackspace, keys::kUp, "c", keys::kUnwritable,
                  keys::kEnter}),
            "AC");
  // The arrow and the character code page 437 cannot write; Backspace on the empty text does
  // nothing.
  EXPECT_EQ(host_.beeps, 2);
}

TEST_F(DirectoryEntryTest, KeysWaitingBeforeTheEntryAreDiscarded) {
  // These stand before the pause that Type queues, so the discarding loop takes "x" and "y", stops
  // at the pause and leaves "a" for the entry.
  host_.Keys({"x", "y"});
  EXPECT_EQ(Type({"a", keys::kEnter}), "A");
}

TEST_F(DirectoryEntryTest, TheFieldShowsTheLast30CharactersAndABlinkingMark) {
  host_.Keys({""});
  // 33 characters are typed, so the field skips the first 33 - 30 = 3, the "c:\" part. The text
  // fills columns 38 to 67, the mark stands at 68 and the space that erases an older mark at 69.
  for (const std::string& key : Chars("c:\\abcdefghijklmnopqrstuvwxyz0123")) host_.Keys({key});
  host_.Keys({keys::kEsc});
  EXPECT_FALSE(DirectoryEntry(run_));
  // Esc came after the last character was shown; the field still holds it.
  const host::ScreenBuffer& screen = host_.screen();
  EXPECT_EQ(screen.Text(15, 38, 32), "abcdefghijklmnopqrstuvwxyz0123_ ");
  EXPECT_EQ(screen.at(15, 38).foreground, 14);
  // The mark is printed in colour 14 + 16 = 30; the 16 shows up as blinking and the foreground
  // stays 14.
  EXPECT_TRUE(screen.at(15, 68).blink);
  EXPECT_EQ(screen.at(15, 68).foreground, 14);
  EXPECT_FALSE(screen.at(15, 69).blink);
}

TEST_F(DirectoryEntryTest, CancellingClearsTheRowsAndTheChoice) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    int beeps;
  };
  const Case kCases[] = {
      {"Esc", {"a", keys::kEsc}, 0},
      {"Enter on an empty text", {keys::kEnter}, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    host::MemoryHost host;
    host.console().TextMode();
    run::Run run{.host = host, .trap = run::Trap::errtrap};
    run.settings.definedir = true;
    // Both rows get text beforehand, so that blank rows afterwards prove the clearing. Row 16 is
    // already blanked when the entry starts; row 18 is blanked only by the cancelling.
    host.console().Locate(16, 2);
    host.console().Print("a redo note", false);
    host.console().Locate(18, 1);
    host.console().Print("key help", false);
    host.Keys({""});
    for (const std::string& key : c.keys) host.Keys({key});
    EXPECT_FALSE(DirectoryEntry(run));
    EXPECT_FALSE(run.settings.definedir);
    EXPECT_EQ(host.beeps, c.beeps);
    EXPECT_EQ(host.screen().Text(16), std::string(80, ' '));
    EXPECT_EQ(host.screen().Text(18), std::string(80, ' '));
  }
}

TEST_F(DirectoryEntryTest, NormalForms) {
  struct Case {
    const char* typed;
    const char* target;  // nullptr: refused with 245
  };
  // "D:\" keeps its backslash because a path of three characters enters neither length branch.
  // "C:DATA\" first gains a backslash after the colon, becoming "C:\DATA\", and then loses the one
  // at its end.
  static const Case kCases[] = {
      {"C:", "C:\\"},         {"D:\\", "D:\\"},           {"C:X", "C:X"},           {"CDE", "CDE"},
      {"C:DATA", "C:\\DATA"}, {"C:\\DATA\\", "C:\\DATA"}, {"C:DATA\\", "C:\\DATA"}, {"C", nullptr},
      {"CD", nullptr},        {"CDATA", nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.typed);
    // The cases share `run_`, and a refused one leaves `filerr` in force, so the trap is set back
    // for each.
    run_.trap = run::Trap::errtrap;
    if (c.target == nullptr) {
      try {
        NormaliseTarget(run_, c.typed);
        ADD_FAILURE() << "accepted";
      } catch (const run::DosError& error) {
        EXPECT_EQ(error.number, run::kTargetRefused);
        EXPECT_EQ(run_.trap, run::Trap::filerr);
      }
      continue;
    }
    NormaliseTarget(run_, c.typed);
    EXPECT_EQ(run_.settings.target, c.target);
    EXPECT_EQ(run_.settings.targetshown, c.target);
    EXPECT_EQ(run_.settings.targetlength, static_cast<int>(std::string(c.target).size()));
    EXPECT_EQ(run_.trap, run::Trap::errtrap);
  }
}

TEST_F(DirectoryEntryTest, DrivesAAndBAreRefusedUnderTheTrapInForce) {
  for (const char* typed : {"A:", "B:\\DATA"}) {
    SCOPED_TRACE(typed);
    try {
      NormaliseTarget(run_, typed);
      ADD_FAILURE() << "accepted";
    } catch (const run::DosError& error) {
      EXPECT_EQ(error.number, run::kDriveAorB);
      // The drive check comes before the switch to `filerr`, so the trap is still the one the
      // fixture set.
      EXPECT_EQ(run_.trap, run::Trap::errtrap);
    }
  }
}

TEST_F(DirectoryEntryTest, ALongPathIsShownByItsEnd) {
  // Of the 40 characters the last 30 are shown after "..", 32 columns in all; the ten spaces make
  // up the 42 columns compared.
  const std::string path = "C:\\" + std::string(30, 'A') + "\\BCDEFG";  // 40 characters
  NormaliseTarget(run_, path);
  EXPECT_EQ(host_.screen().Text(15, 38, 42), ".." + path.substr(10) + std::string(10, ' '));
  EXPECT_EQ(host_.screen().Text(15, 5, 32), "     Select drive:\\directory... ");
  EXPECT_EQ(host_.screen().at(15, 38).foreground, 11);
}

}  // namespace
}  // namespace menu
