// DOS patterns against short names (field by field) and long names (runs, case-blind).
#include "host/names/wildcard.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(DosPattern, MatchesShortAndLongNames) {
  static const struct {
    const char* pattern;
    const char* host_name;
    bool short_match;  // against the name's short name
    bool long_match;
  } kCases[] = {
      {"*.*", "anything at all.tar.gz", true, true},
      {"*", "README.TXT", true, true},
      {"*.TXT", "readme.txt", true, true},
      {"*.txt", "Long File Name.txt", true, true},
      {"*.TXT", "README", false, false},
      {"READ*", "README.TXT", false, true},  // no dot: names without extension, for short names
      {"READ*", "README", true, true},
      {"README.*", "README", true, true},
      {"*.", "README", true, true},
      {"*.", "README.TXT", false, false},
      {"R?ADME.TXT", "readme.txt", true, true},
      {"README?.TXT", "README.TXT", true, false},  // "?" takes the blank padding of the field
      {"*.HTM", "index.html", true, false},        // the short name is INDEX~1.HTM
      {"*.tar.gz", "backup.tar.gz", false, true},
      {"*file*", "Long File Name.txt", false, true},
      {"LONGFI~1.TXT", "Long File Name.txt", true, false},
      {"caf\x82*", "CAF\xc3\x89", true, true},  // accented letters compare case-blind too
      {"?", "ab", false, false},
      {"a*b*c", "aXXbYYc", true, true},
      {"a*b*c", "aXXbYY", true, false},  // after "*" the short field takes anything
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.host_name);
    const DosPattern pattern(c.pattern);
    EXPECT_EQ(pattern.MatchesShort(ShortNameOf(c.host_name)), c.short_match);
    EXPECT_EQ(pattern.MatchesLong(c.host_name), c.long_match);
  }
}

TEST(DosPattern, KnowsWhichPatternsHaveTheShortForm) {
  EXPECT_TRUE(DosPattern("*.*").MatchesEverything());
  EXPECT_TRUE(DosPattern("*").MatchesEverything());
  EXPECT_FALSE(DosPattern("*.TXT").MatchesEverything());
  EXPECT_TRUE(DosPattern("ABCDEFGH.TXT").FitsShortForm());
  EXPECT_TRUE(DosPattern("A*.*").FitsShortForm());
  EXPECT_FALSE(DosPattern("ABCDEFGHI.TXT").FitsShortForm());
  EXPECT_FALSE(DosPattern("*.HTML").FitsShortForm());
  EXPECT_FALSE(DosPattern("*.TAR.GZ").FitsShortForm());
  EXPECT_TRUE(HasWildcards("A?"));
  EXPECT_TRUE(HasWildcards("*.TXT"));
  EXPECT_FALSE(HasWildcards("README.TXT"));
}

}  // namespace
}  // namespace host
