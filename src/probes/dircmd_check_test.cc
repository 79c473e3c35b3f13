// The listing-preset check: which environment lines make the listing plain with "/-v".
#include "probes/dircmd_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "host/hosts/memory_host.h"
#include "support/samples.h"

namespace probes {
namespace {

// Pins the listing preset at its three steps: how one environment line is judged, how the first
// DIRCMD line of a SET listing fixes `dircmdverbose`, and how that flag picks the two switch
// strings. The middle step runs on a MemoryHost scripted with the listing and checks what it
// recorded.
TEST(DircmdCheck, Lines) {
  struct Case {
    const char* line;
    std::optional<bool> verbose;
  };
  // Leading blanks are skipped and case is ignored, but a tab or a word in front disqualifies the
  // line. A longer name such as DIRCMDX still counts, and "/-V" does not contain "/V".
  const Case cases[] = {
      {"PATH=C:\\DOS", std::nullopt},
      {"DIRCMD=/O /V", true},
      {"dircmd=/p/v", true},
      {"   DIRCMD=/V", true},
      {"DIRCMD=/-V", false},
      {"DIRCMD=/W", false},
      {"DIRCMDX=/V", true},
      {"\tDIRCMD=/V", std::nullopt},
      {"SET DIRCMD=/V", std::nullopt},
      {"DIRCM", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(DircmdLineVerbose(c.line), c.verbose);
  }
}

using test_support::Sample;

// Only the first DIRCMD line counts; the environment listing is read through SET and deleted.
TEST(DircmdCheck, FirstDircmdLineDecides) {
  struct Case {
    std::string listing;
    bool verbose;
  };
  const Case cases[] = {
      {Sample("set-win98-1.txt"), false},
      {Sample("set-msdos60-1.txt") + "DIRCMD=/A /V\r\n", true},
      {Sample("set-win98-1.txt") + "DIRCMDS=/W\nDIRCMD=/V\n", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listing);
    host::MemoryHost host;
    host.OnCommand("set > c:\\tmp.tm~", {c.listing, "", {}});
    run::RunSettings s;
    // Starting from true proves that a listing without a DIRCMD line, such as the empty one,
    // resets the flag.
    s.dircmdverbose = true;
    DircmdCheck(host, s);
    EXPECT_EQ(s.dircmdverbose, c.verbose);
    EXPECT_EQ(host.commands, std::vector<std::string>{"set > c:\\tmp.tm~"});
    EXPECT_EQ(host.deleted, std::vector<std::string>{"C:\\TMP.TM~"});
  }
}

TEST(DircmdCheck, SwitchStrings) {
  run::RunSettings s;
  ChooseListingSwitches(s);
  EXPECT_EQ(s.dirflat, "/a /-w /-p /-o /-b /-s > c:\\tempdir.tm~");
  EXPECT_EQ(s.dirtree, "/a /-w /-p /-o /-b /s > c:\\tempdir.tm~");
  s.dircmdverbose = true;
  ChooseListingSwitches(s);
  EXPECT_EQ(s.dirflat, "/a /-w /-p /-o /-b /-v /-s > c:\\tempdir.tm~");
  EXPECT_EQ(s.dirtree, "/a /-w /-p /-o /-b /-v /s > c:\\tempdir.tm~");
}

}  // namespace
}  // namespace probes
