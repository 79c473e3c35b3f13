// Reading UTF-8: what is a character and what is not.
#include "host/utf8.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(Utf8, DecodesCharactersAndRefusesWhatIsNotUtf8) {
  struct Case {
    std::string_view text;
    long code_point;
    std::size_t length;  // how far one read moves
  };
  const Case cases[] = {
      {"a", 'a', 1},
      {"\xC3\xA9", 0xE9, 2},
      {"\xE6\x97\xA5", 0x65E5, 3},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xC0\xAF", -1, 1},          // overlong "/"
      {"\xED\xA0\x80", -1, 1},      // a surrogate
      {"\xF4\x90\x80\x80", -1, 1},  // past U+10FFFF
      {"\xE6\x97", -1, 1},          // cut short
      {"\xFF", -1, 1},
      {"\x80", -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    std::size_t i = 0;
    EXPECT_EQ(DecodeUtf8(c.text, i), c.code_point);
    EXPECT_EQ(i, c.length);
    EXPECT_EQ(IsUtf8(c.text), c.code_point >= 0);
  }
  std::string out;
  for (const char32_t c : {U'a', U'\xE9', U'\x65E5', U'\x1F600'}) AppendUtf8(out, c);
  EXPECT_EQ(out, "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace host
