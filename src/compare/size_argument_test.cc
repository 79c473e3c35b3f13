// The reading of size arguments, and the text that is written as a size though it reads as
// none.
#include "compare/size_argument.h"

#include <gtest/gtest.h>

namespace compare {
namespace {

TEST(SizeArgument, ReadsTheSuffixesAsCoreutilsDoes) {
  const struct {
    const char* text;
    std::uint64_t bytes;
  } cases[] = {
      {"512", 512},          {"4K", 4096},         {"4k", 4096},           {"4KiB", 4096},
      {"4kiB", 4096},        {"4KB", 4000},        {"32M", 33554432},      {"2GB", 2000000000},
      {"1T", 1099511627776}, {"16G", 17179869184}, {"3tB", 3000000000000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadSizeArgument(c.text), c.bytes) << c.text;
  }
}

// A lower-case b is a bit, or a block of 512 bytes to dd: never taken for a byte.
TEST(SizeArgument, RefusesOtherText) {
  for (const char* text :
       {"", "0", "K", "-4K", "+4G", " 4G", "4G ", "4 K", "4X", "4Gb", "3tb", "4kib", "4GIB",
        "4KIBB", "4.5G", "1e9", "9999999T", "99999999999999999999"}) {
    EXPECT_FALSE(ReadSizeArgument(text).has_value()) << text;
  }
}

TEST(SizeArgument, TellsAMalformedSizeFromAName) {
  for (const char* text : {"4G", " 4G", "+4G", "-1", "4Gb", "4.5G", "1e9", "0", "4 ", "12,5M"}) {
    EXPECT_TRUE(LooksLikeSize(text)) << text;
  }
  for (const char* text :
       {"", "-", "2024.img", "card-4G.img", "4G/", "./4G", "x4G", "4.img", "sd card", "G4"}) {
    EXPECT_FALSE(LooksLikeSize(text)) << text;
  }
}

}  // namespace
}  // namespace compare
