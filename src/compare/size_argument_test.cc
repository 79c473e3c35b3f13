// The reading of size arguments.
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
      {"4kib", 4096},        {"4KB", 4000},        {"32M", 33554432},      {"2GB", 2000000000},
      {"1T", 1099511627776}, {"16G", 17179869184}, {"3tb", 3000000000000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadSizeArgument(c.text), c.bytes) << c.text;
  }
}

TEST(SizeArgument, RefusesOtherText) {
  for (const char* text : {"", "0", "K", "-4K", "4 K", "4X", "4KIBB", "4.5G", "1e9", "9999999T",
                           "99999999999999999999"}) {
    EXPECT_FALSE(ReadSizeArgument(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace compare
