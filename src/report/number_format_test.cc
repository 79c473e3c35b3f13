// The plain forms and the pictures, with their edge values and the overflow mark.
#include "report/number_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace report {
namespace {

// Checks the three number formatters against tables of values and exact texts, blanks included,
// since callers line up columns by those widths. The expected texts follow the value a float
// really stores, which can differ from the literal beside it. PlainInteger and PlainReal come
// first, then Picture with values that fit, values that overflow and values that have no digits.
// The trace in the loops names the failing case.
TEST(PlainInteger, SignPositionDigitsAndOneBlank) {
  // The smallest 64-bit value has a magnitude one above the largest positive one, so PlainInteger
  // has to negate it in unsigned arithmetic.
  static const struct {
    std::int64_t value;
    const char* text;
  } kCases[] = {
      {0, " 0 "},
      {123, " 123 "},
      {-5, "-5 "},
      {-32768, "-32768 "},
      {32768, " 32768 "},
      {1000000, " 1000000 "},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808 "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(PlainInteger(c.value), c.text);
  }
}

TEST(PlainReal, SevenSignificantDigitsFixedOrExponent) {
  // Exponent form starts when more than 7 digits stand before the point, or when the last digit's
  // power of ten is beyond 7 either way. So 9999999 stays fixed and 1e7 does not; 1.25e-5 ends at
  // power -7 and stays fixed, while 1.25e-7 ends at -9. Negative zero has no digits and loses its
  // sign.
  static const struct {
    float value;
    const char* text;
  } kCases[] = {
      {0, " 0 "},
      {-0.0f, " 0 "},
      {4096, " 4096 "},
      {32768, " 32768 "},
      {-1, "-1 "},
      {0.5f, " .5 "},
      {-0.5f, "-.5 "},
      {12.5f, " 12.5 "},
      {0.1f, " .1 "},       // stored 0.100000001490116...
      {12.45f, " 12.45 "},  // stored 12.4499998...: seven digits round it back
      {9999999, " 9999999 "},
      {1e7f, " 1E+07 "},
      {12345678, " 1.234568E+07 "},
      {1.5e-8f, " 1.5E-08 "},
      {1e-7f, " .0000001 "},
      {1.25e-5f, " .0000125 "},
      {1.25e-7f, " 1.25E-07 "},
      {1e-8f, " 1E-08 "},
      {123456.7f, " 123456.7 "},
      {-1, "-1 "},
      {3.4028235e38f, " 3.402823E+38 "},
      {1e-45f, " 1.401298E-45 "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(PlainReal(c.value), c.text);
  }
}

// The text includes the picture's leading blanks, so a wrong field width fails as well as a wrong
// digit.
struct PictureCase {
  std::string_view picture;
  float value;
  const char* text;
};

TEST(Picture, ValuesThatFit) {
  // The comma in the bytes picture counts as a position, which gives 13: exactly the length of
  // "4,294,967,296". Rounding is half up on the stored value, so 0.25 gives 0.3 but 12.45f, stored
  // slightly lower, gives 12.4. Rounding 99.96 carries into a third integer digit, which still
  // fits.
  static const PictureCase kCases[] = {
      {kBytesScreen, 0, "            0"},
      {kBytesScreen, 0.4f, "            0"},
      {kBytesScreen, 0.5f, "            1"},
      {kBytesScreen, 512, "          512"},
      {kBytesScreen, 999, "          999"},
      {kBytesScreen, 1000, "        1,000"},
      {kBytesScreen, 4096, "        4,096"},
      {kBytesScreen, 65536, "       65,536"},
      {kBytesScreen, -4096, "       -4,096"},
      {kBytesScreen, 16777217.0f, "   16,777,216"},    // stored as the nearest float
      {kBytesScreen, 4294967295.0f, "4,294,967,296"},  // ten digits fill the field
      {kBytesScreen, 123456789.0f, "  123,456,792"},   // every digit of the stored value
      {kBytesAllocated, 4096, "             4,096"},
      {kBytesWasted, 4095, "            4,095"},
      {kPercentScreen, 0, "  0.0"},
      {kPercentScreen, 0.5f, "  0.5"},
      {kPercentScreen, 0.25f, "  0.3"},
      {kPercentScreen, 0.04f, "  0.0"},
      {kPercentScreen, 0.05f, "  0.1"},
      {kPercentScreen, 12.25f, " 12.3"},
      {kPercentScreen, 12.45f, " 12.4"},  // stored below 12.45
      {kPercentScreen, 99.96f, "100.0"},
      {kPercentScreen, 99.976f, "100.0"},
      {kPercentScreen, 100, "100.0"},
      {kPercentScreen, -0.5f, " -0.5"},
      {kPercentScreen, -12.3f, "-12.3"},
      {kPercent, 33.3f, "      33.3"},
      {kClusterSize, 512, "   512"},
      {kClusterSize, 32768, " 32768"},
  };
  for (const PictureCase& c : kCases) {
    SCOPED_TRACE(std::string(c.picture) + " with " + std::to_string(c.value));
    EXPECT_EQ(Picture(c.picture, c.value), c.text);
  }
}

TEST(Picture, OverflowMarkWithTheNumberInFullOrInExponentForm) {
  // Up to four characters too many are written in full behind the mark, five or more in exponent
  // form. With 13 positions, 17 characters are still in full and 18 are not. Separators and the
  // minus sign count towards the length, and rounding comes first: 999.96 becomes 1000.0 and only
  // then overflows.
  static const PictureCase kCases[] = {
      {kBytesScreen, 12345678848.0f, "%12,345,678,848"},  // eleven digits: one more
      {kBytesAllocated, 12345678848.0f, "     %12,345,678,848"},
      {kBytesScreen, -4294967296.0f, "%-4,294,967,296"},
      {kBytesScreen, 9999999827968.0f, "%9,999,999,827,968"},  // four more: still in full
      {kBytesScreen, 17592186044416.0f, "%1.759219E+13"},      // five more
      {kBytesScreen, 2e13f, "%2E+13"},
      {kPercentScreen, 999.96f, "%1000.0"},
      {kPercentScreen, 1234567, "%1234567.0"},
      {kPercentScreen, 12345678, "%1.234568E+07"},
      {kPercent, -1000, "     %-1000.0"},
      {kClusterSize, 1234567, "%1234567"},
  };
  for (const PictureCase& c : kCases) {
    SCOPED_TRACE(std::string(c.picture) + " with " + std::to_string(c.value));
    EXPECT_EQ(Picture(c.picture, c.value), c.text);
  }
}

TEST(Picture, ValuesWithoutDigits) {
  EXPECT_EQ(Picture(kBytesScreen, std::numeric_limits<float>::infinity()), "%INF");
  // The picture's five leading blanks are kept before the mark, although no digits are worked out.
  EXPECT_EQ(Picture(kPercent, std::numeric_limits<float>::quiet_NaN()), "     %NAN");
}

}  // namespace
}  // namespace report
