// The up-case table: Unicode's capitals whatever the locale.
#include "host/unicode_case.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(UnicodeCase, CapitalsAreUnicodes) {
  struct Case {
    char16_t unit, upper;
  };
  // The accented, Cyrillic and Greek rows need the system's C.UTF-8 locale, since without it
  // UpperCaseUnit changes only a to z. The digit, the ideograph and the lone surrogate must come
  // back unchanged.
  const Case cases[] = {
      {u'a', u'A'},           {u'Z', u'Z'},           {u'\u00e9', u'\u00c9'},
      {u'\u00ff', u'\u0178'}, {u'\u0436', u'\u0416'}, {u'\u03c9', u'\u03a9'},
      {u'1', u'1'},           {u'\u65e5', u'\u65e5'}, {char16_t{0xD800}, char16_t{0xD800}}};
  for (const Case& c : cases) EXPECT_EQ(UpperCaseUnit(c.unit), c.upper) << int{c.unit};
}

}  // namespace
}  // namespace host
