// Number reading: decimal forms, blanks anywhere, radix forms, where the reading stops.
#include "analysis/number_reading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace analysis {
namespace {

// Checks ReadNumber against a table of texts and the exact values they must give, with separate
// tests for the sign of a zero and a null character inside the text.
struct Reading {
  std::string text;
  double value;
};

TEST(ReadNumber, ReadsTheNumberAtTheStart) {
  // The long fractions overflow or vanish by the place of their first significant digit, not by
  // the exponent alone: 490 zeros with E+3 give 0, ten zeros with 1E320 give infinity.
  static const Reading kCases[] = {
      {"", 0},
      {"abc", 0},
      {"4096", 4096},
      {"  4096  ", 4096},
      {"+12", 12},
      {"-12", -12},
      {"-0", 0},
      {"-", 0},
      {".", 0},
      {".5", 0.5},
      {"12.25", 12.25},
      {"1.5.3", 1.5},
      {"1E3", 1000},
      {"1e3", 1000},
      {"2.5D2", 250},
      {"1E+2", 100},
      {"15E-9", 15e-9},
      {"1E", 1},
      {"1E+", 1},
      {"1E-x", 1},
      {"1 2 3", 123},
      {"1\t2\n3", 123},
      {"- 1 . 5 E 1", -15},
      {"2,048", 2},
      {"2.048", 2.048},
      {"54645 05-31-94", 5464505},
      {"0  06-29-96", 6},
      {"<DIR>  12-15-25", 0},
      {"&H1F", 31},
      {"&hff", 255},
      {"& H 1 0", 16},
      {"&O17", 15},
      {"&17", 15},
      {"&18", 1},
      {"&Hxyz", 0},
      {"&", 0},
      {"12345678901234567890", 12345678901234567890.0},
      {"0.1", 0.1},
      {"1E999", HUGE_VAL},
      {"-1E999", -HUGE_VAL},
      {"1E-999", 0},
      {std::string(".").append(490, '0').append("5E+3"), 0},
      {"0.05E309", 5e307},
      {std::string(".").append(10, '0').append("1E320"), HUGE_VAL},
  };
  for (const Reading& c : kCases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    EXPECT_EQ(ReadNumber(c.text), c.value);
  }
}

TEST(ReadNumber, NegativeZeroReadsAsZero) {
  // EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign bit is asked for.
  EXPECT_FALSE(std::signbit(ReadNumber("-0.0")));
}

TEST(ReadNumber, StopsAtANullCharacter) {
  // The literal is split because "\034" would be one octal escape; the length 5 keeps the
  // characters after the null.
  EXPECT_EQ(ReadNumber(std::string("12\0"
                                   "34",
                                   5)),
            12);
}

}  // namespace
}  // namespace analysis
