// Short names as DIR shows them: the name of one entry, and uniqueness within a directory.
#include "host/short_names.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>

#include "support/temp_tree.h"

namespace host {
namespace {

NameList ListOf(std::initializer_list<std::string_view> names) {
  NameList list;
  for (std::string_view name : names) list.Add(name, 0);
  return list;
}

std::vector<std::string> Assigned(const NameList& names) {
  std::vector<ShortName> out;
  ShortNamer().Assign(names, out);
  std::vector<std::string> text;
  for (const ShortName& name : out) text.emplace_back(name.view());
  return text;
}

TEST(ShortNameOf, GeneratesAsLongNameSystemsDo) {
  static const struct {
    const char* host;
    const char* short_name;
  } kCases[] = {
      {"readme.txt", "README.TXT"},
      {"COMMAND.COM", "COMMAND.COM"},
      {"ReadMe", "README"},
      {"Long File Name.txt", "LONGFI~1.TXT"},
      {".bashrc", "BASHRC~1"},
      {"a+b,c;d=e[f]g.txt", "A_B_C_~1.TXT"},
      {"archive.tar.gz", "ARCHIV~1.GZ"},
      {"x.jpeg", "X~1.JPE"},
      {"abc.", "ABC~1"},
      {"my file", "MYFILE~1"},
      {"12345678.1234", "123456~1.123"},
      {"   ", "_~1"},
      {"caf\xc3\xa9.txt", "CAF\x90.TXT"},       // e acute is in code page 437: upper-cased
      {"snow\xe2\x98\x83.txt", "SNOW_~1.TXT"},  // a snowman is not
      {"\xff\xfe.txt", "__~1.TXT"},             // invalid UTF-8
      {"a\tb", "A_B~1"},
      {"a*b?c", "A_B_C~1"},
      {"x~1", "X~1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(ShortNameOf(c.host).view(), c.short_name);
  }
}

TEST(ShortNameOf, SplitsBaseAndExtension) {
  const ShortName name = ShortNameOf("Long File Name.txt");
  EXPECT_EQ(name.base(), "LONGFI~1");
  EXPECT_EQ(name.extension(), "TXT");
  EXPECT_EQ(ShortNameOf("readme").extension(), "");
}

TEST(ShortNameOf, QuickPathGivesTheBasisOfTheGeneralRules) {
  // Every ASCII name the general rules keep whole (nothing lost) must take the quick path,
  // with the same basis; every other name must be left to the general rules.
  // clang-format off
  static const char* const kNames[] = {
      "a", "A", "readme", "README.TXT", "Readme.Txt", "abcdefgh", "abcdefgh.txt", "12345678.123",
      "x~1", "x~1.t~t", "!#$%&'()", "-@^_`{}~.{}~", "a.b", "A.B", "a-b_c.d", "",
      "abcdefghi", "abcdefgh.abcd", "1234567.1234", ".a", ".bashrc", "a.", "a..b", "a.b.c",
      "..a", "a b", "a\tb", "a+b", "a,b", "a;b", "a=b", "[x]", "a*b", "a?b", "a\"b", "a<b",
      "a|b", "a:b", "a\\b", "a/b", "\x7f", "\x01", "a.b ", " a", "caf\xc3\xa9", "\xff.txt",
      "abcdefgh.", "a.abc.", "ABCDEFGHIJKL",
  };
  // clang-format on
  for (const char* host_name : kNames) {
    SCOPED_TRACE(host_name);
    bool lossy = false;
    const ShortName general = BasisName(host_name, lossy);
    const std::optional<ShortName> quick = ValidAsciiShortName(host_name);
    const std::string_view name = host_name;
    const bool ascii = std::all_of(name.begin(), name.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
      EXPECT_EQ(quick.has_value(), !lossy);
    }
    if (!quick) continue;
    EXPECT_FALSE(lossy);
    EXPECT_EQ(quick->view(), general.view());
    EXPECT_EQ(quick->base(), general.base());
    EXPECT_EQ(quick->extension(), general.extension());
  }
}

TEST(ShortNamer, KeepsValidNamesAndNumbersTheOthersInDirectoryOrder) {
  // The real LONGFI~1.TXT keeps its name although a long name comes first; of names that
  // differ only in case the one written in upper case keeps the plain name, else the first.
  EXPECT_EQ(Assigned(ListOf({"Long File Name.txt", "LONGFI~1.TXT", "longfile two.txt", "readme.txt",
                             "README.TXT", "Notes.txt", "notes.TXT"})),
            (std::vector<std::string>{"LONGFI~2.TXT", "LONGFI~1.TXT", "LONGFI~3.TXT",
                                      "README~1.TXT", "README.TXT", "NOTES.TXT", "NOTES~1.TXT"}));
}

TEST(ShortNamer, ShortensTheBaseWhenTheNumberGrows) {
  NameList names;
  std::vector<std::string> text;
  for (int i = 1; i <= 11; ++i) text.push_back("longname " + std::to_string(i) + ".txt");
  for (const std::string& name : text) names.Add(name, 0);
  const std::vector<std::string> got = Assigned(names);
  EXPECT_EQ(got[0], "LONGNA~1.TXT");
  EXPECT_EQ(got[8], "LONGNA~9.TXT");
  EXPECT_EQ(got[9], "LONGN~10.TXT");
  EXPECT_EQ(got[10], "LONGN~11.TXT");
}

TEST(ShortNamer, NumbersManyNamesThatDifferOnlyInCase) {
  // Each lower-case twin loses its plain name to the upper-case one written after it, so the
  // table must make room for their tails after the plain names are taken.
  const auto name = [](const char* base, std::size_t i, const char* tail) {
    return std::string(base).append(std::to_string(i)).append(tail);
  };
  NameList names;
  for (std::size_t i = 0; i < 300; ++i) names.Add(name("f", i, ".txt"), 0);
  for (std::size_t i = 0; i < 300; ++i) names.Add(name("F", i, ".TXT"), 0);
  const std::vector<std::string> got = Assigned(names);
  for (std::size_t i = 0; i < 300; ++i) {
    EXPECT_EQ(got[i], name("F", i, "~1.TXT"));
    EXPECT_EQ(got[300 + i], name("F", i, ".TXT"));
  }
}

TEST(ShortNamer, StaysUniqueInAHugeDirectory) {
  NameList names;
  for (int i = 0; i < 100000; ++i) names.Add("Annual Report " + std::to_string(i) + ".docx", 0);
  names.Add("ANNUAL~1.DOC", 0);
  const std::vector<std::string> got = Assigned(names);
  const std::set<std::string> unique(got.begin(), got.end());
  EXPECT_EQ(unique.size(), got.size());
  EXPECT_EQ(got.back(), "ANNUAL~1.DOC");
  for (const std::string& name : got) ASSERT_LE(name.size(), 12u) << name;
}

TEST(ReadDirectory, ListsEveryNameButDotAndDotDot) {
  const test_support::TempTree tree("names");
  const std::string root = tree.root();
  ASSERT_EQ(mkdir((root + "/sub").c_str(), 0755), 0);
  close(open((root + "/file").c_str(), O_CREAT | O_WRONLY, 0644));
  const int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
  NameList names;
  ASSERT_TRUE(ReadDirectory(fd, names));
  std::set<std::string> got;
  for (std::size_t i = 0; i < names.size(); ++i) got.emplace(names.Name(i));
  EXPECT_EQ(got, (std::set<std::string>{"file", "sub"}));
  // The descriptor stays usable: reading again gives the same names.
  ASSERT_TRUE(ReadDirectory(fd, names));
  EXPECT_EQ(names.size(), 2u);
  close(fd);
}

}  // namespace
}  // namespace host
