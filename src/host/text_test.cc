// The case tables: fixed, whatever the locale says of bytes above 127.
#include "host/text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace host {
namespace {

TEST(CaseTables, AsciiChangesOnlyItsLettersAndCodePage437ItsAccentedOnesToo) {
  const std::string accented_small = "\x81\x82\x84\x86\x87\x91\x94\xA4";
  const std::string accented_capital = "\x9A\x90\x8E\x8F\x80\x92\x99\xA5";
  // The user's locale is taken, as the full screen takes it; a Latin-1 locale would upper-case
  // 0xE9 and lower-case 0xC9 through the C library.
  std::setlocale(LC_CTYPE, "");
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const char c = static_cast<char>(byte);
    const bool small = c >= 'a' && c <= 'z';
    const bool capital = c >= 'A' && c <= 'Z';
    EXPECT_EQ(UpperAscii(c), small ? static_cast<char>(c - 32) : c);
    EXPECT_EQ(LowerAscii(c), capital ? static_cast<char>(c + 32) : c);
    EXPECT_EQ(IsAsciiLetter(c), small || capital);
    const std::size_t accent = accented_small.find(c);
    EXPECT_EQ(UpperCp437(c),
              accent != std::string::npos ? accented_capital[accent] : UpperAscii(c));
  }
  std::setlocale(LC_CTYPE, "C");
  EXPECT_EQ(UpperCase("dir c:\\caf\x82.txt"), "DIR C:\\CAF\x82.TXT");
  EXPECT_EQ(LowerCase("EDIT \x90"), "edit \x90");
}

TEST(Trimming, SpacesOnlyOrBlanksAndTabs) {
  EXPECT_EQ(Trim("  a b \t "), "a b \t");
  EXPECT_EQ(TrimBlanks(" \t a b \t "), "a b");
  EXPECT_EQ(TrimBlanks(" \t "), "");
  EXPECT_EQ(Trim("   "), "");
}

}  // namespace
}  // namespace host
