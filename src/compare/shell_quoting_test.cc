// Names and paths quoted for a terminal and a shell, as GNU ls quotes them.
#include "compare/shell_quoting.h"

#include <gtest/gtest.h>

namespace compare {
namespace {

TEST(ShellQuoting, ControlCharactersAndStrayBytesNeverReachTheTerminalRaw) {
  struct Case {
    std::string text, word, name;
  };
  const Case cases[] = {
      {"/dev/sdb1", "/dev/sdb1", "/dev/sdb1"},
      {"My Card", "'My Card'", "My Card"},
      {"日本/写真.jpg", "'日本/写真.jpg'", "日本/写真.jpg"},
      {"it's", "'it'\\''s'", "it's"},
      {"new\nline", "'new'$'\\n''line'", "'new'$'\\n''line'"},
      {"esc\x1B[31mred", "'esc'$'\\033''[31mred'", "'esc'$'\\033''[31mred'"},
      {"\xFF\xFE", "$'\\377\\376'", "$'\\377\\376'"},
      {"a\xC2\x9B"
       "b",
       "'a'$'\\302\\233''b'", "'a'$'\\302\\233''b'"},  // C1's CSI
      {"tab\t", "'tab'$'\\t'", "'tab'$'\\t'"},
      {"", "''", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(ShellQuoted(c.text), c.word);
    EXPECT_EQ(ShownName(c.text), c.name);
  }
}

}  // namespace
}  // namespace compare
