// Short names as DIR shows them: the name of one entry, and uniqueness within a directory.
#include "host/names/short_names.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>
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

// The names of a directory read twice instead of held, as a folder too large to hold is.
std::vector<std::string> Streamed(ShortNamer& namer, const NameList& names) {
  namer.StartClaims();
  for (std::size_t i = 0; i < names.size(); ++i)
    namer.Claim(names.Name(i), static_cast<std::uint32_t>(i));
  namer.ReserveNames();
  std::vector<std::string> text;
  for (std::size_t i = 0; i < names.size(); ++i)
    text.emplace_back(namer.Name(names.Name(i), static_cast<std::uint32_t>(i)).view());
  return text;
}

// The names Assign gives, checked against the streamed naming, which must give the same.
std::vector<std::string> Assigned(const NameList& names) {
  std::vector<ShortName> out;
  ShortNamer namer;
  namer.Assign(names, out);
  std::vector<std::string> text;
  for (const ShortName& name : out) text.emplace_back(name.view());
  EXPECT_EQ(Streamed(namer, names), text);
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

// The naming rules written out the plain way: valid 8.3 names keep themselves (those written
// as their short name first, then the others in directory order), every other name takes the
// first free "~N" counting from 1.
std::vector<std::string> PlainlyNamed(const std::vector<std::string>& names) {
  std::set<std::string> taken;
  std::vector<std::string> out(names.size());
  std::vector<ShortName> bases;
  std::vector<bool> lossy;
  for (const std::string& name : names) {
    bool lost = false;
    bases.push_back(BasisName(name, lost));
    lossy.push_back(lost);
  }
  for (const bool exact : {true, false}) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string plain(bases[i].view());
      if (!lossy[i] && (plain == names[i]) == exact && taken.insert(plain).second) out[i] = plain;
    }
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!out[i].empty()) continue;
    for (int number = 1; out[i].empty(); ++number) {
      const std::string tail = "~" + std::to_string(number);
      std::string name(bases[i].base().substr(0, 8 - tail.size()));
      name += tail;
      if (!bases[i].extension().empty()) name += "." + std::string(bases[i].extension());
      if (taken.insert(name).second) out[i] = name;
    }
  }
  return out;
}

TEST(ShortNamer, NamesAsThePlainRulesDoInGeneratedDirectories) {
  // Pieces that make valid names, names in other case, long and lossy names, and names that
  // share their first six characters.
  static const char* const kPieces[] = {"a",    "B",    "x",     "7", "~",        "_",
                                        "-",    " ",    ".",     "+", "\xc3\xa9", "\xe2\x98\x83",
                                        "long", "NAME", "report"};
  std::uint32_t seed = 12345;
  const auto next = [&seed](std::uint32_t below) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % below;
  };
  ShortNamer namer;  // one namer for every directory, as DIR uses it
  for (int directory = 0; directory < 400; ++directory) {
    std::vector<std::string> names;
    std::set<std::string> seen;
    const std::uint32_t count = 1 + next(directory % 40 == 0 ? 400 : 40);
    for (std::uint32_t i = 0; i < count; ++i) {
      std::string name;
      if (!names.empty() && next(4) == 0) {
        name = names[next(static_cast<std::uint32_t>(names.size()))];
        for (char& c : name) c = static_cast<char>(next(2) ? std::toupper(c) : std::tolower(c));
      } else {
        for (std::uint32_t k = 1 + next(6); k > 0; --k) name += kPieces[next(std::size(kPieces))];
      }
      if (name != "." && name != ".." && seen.insert(name).second) names.push_back(name);
    }
    NameList list;
    for (const std::string& name : names) list.Add(name, 0);
    std::vector<ShortName> out;
    namer.Assign(list, out);
    std::vector<std::string> got;
    for (const ShortName& name : out) got.emplace_back(name.view());
    ASSERT_EQ(got, PlainlyNamed(names)) << "directory " << directory;
    ShortNamer streaming;
    ASSERT_EQ(Streamed(streaming, list), got) << "directory " << directory;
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
