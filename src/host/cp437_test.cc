// Host values made fit for a one-line message.
#include "host/cp437.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(PrintableValueTest, ControlCharactersAndInvalidBytesBecomeQuestionMarks) {
  static const struct {
    std::string value;
    std::size_t limit;
    std::string shown;
  } kCases[] = {
      {"/home/user", 160, "/home/user"},
      {"/x\x1b[2J", 160, "/x?[2J"},
      {"a\tb\nc\x7f", 160, "a?b?c?"},
      {"\xc2\x9b"
       "2J",
       160, "?2J"},  // C1 control as UTF-8
      {"bad\xff\xfe", 160, "bad??"},
      {"caf\xc3\xa9 \xe2\x89\xa4", 160, "caf\xc3\xa9 \xe2\x89\xa4"},
      {"abcdefghij", 10, "abcdefghij"},  // exactly the limit: kept whole
      {"abcdefghijk", 10, "abcdefg..."},
      {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 4, "\xc3\xa9..."},  // counted in characters
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(PrintableValue(c.value, c.limit), c.shown);
  }
}

TEST(Utf16UnitsTest, CountsAsLongNamesStoreTheName) {
  static const struct {
    std::string name;
    std::size_t units;
  } kCases[] = {
      {"", 0},
      {"readme.txt", 10},
      {"caf\xc3\xa9", 4},               // two bytes, one unit
      {"\xe6\x97\xa5\xe6\x9c\xac", 2},  // three bytes each, one unit each
      {"\xf0\x9f\x93\xb7.jpg", 6},      // beyond U+FFFF: a surrogate pair
      {"bad\xff\xfe", 5},               // each invalid byte one unit
      {"\xe6\x97", 2},                  // a sequence cut short: its bytes one unit each
  };
  for (const auto& c : kCases) EXPECT_EQ(Utf16Units(c.name), c.units) << c.name;
}

}  // namespace
}  // namespace host
