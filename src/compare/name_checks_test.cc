// The name checks fed a walk's events: the names each format cannot hold, the pairs a folder
// would take for one, and the files too large for FAT.
#include "compare/name_checks.h"

#include <gtest/gtest.h>

namespace compare {
namespace {

void Walk(NameChecks& checks,
          const std::vector<std::pair<std::string, std::vector<std::string>>>& folders) {
  for (const auto& [path, names] : folders) {
    checks.Folder(path);
    for (const std::string& name : names) checks.Entry({.name = name, .size = 1});
  }
}

TEST(NameChecks, NamesNeitherFormatHolds) {
  struct Case {
    std::string name;
    bool held;
  };
  const Case cases[] = {
      {"photo.jpg", true},
      {"日本", true},
      {" leading blank", true},
      {"a\x7F", true},                // DEL is a character the formats hold
      {std::string(255, 'x'), true},  // 255 UTF-16 units
      {std::string(256, 'x'), false},
      {"\xF0\x9F\x98\x80" + std::string(253, 'x'), true},  // a pair of units and 253
      {"\xF0\x9F\x98\x80" + std::string(254, 'x'), false},
      {"new\nline", false},
      {"tab\t", false},
      {"trailing.", false},
      {"trailing ", false},
      {"a:b", false},
      {"what?", false},
      {"a\\b", false},
      {"a|b", false},
      {"\"q\"", false},
      {"<>", false},
      {"star*", false},
      {"\xFF\xFE", false},  // not UTF-8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name));
    EXPECT_EQ(FatAndExfatHold(c.name), c.held);
  }
}

TEST(NameChecks, FindsNamesOneFolderWouldTakeForOneAndNamesThem) {
  NameChecks checks;
  Walk(checks, {{"", {"IMG_0001.JPG", "img_0001.jpg", "a", "Img_0001.Jpg", "b"}},
                {"Ünïcode", {"été", "ÉTÉ", "ß", "SS", "Ω", "ω"}},
                // The same name in two folders is no loss.
                {"x", {"same", "bad:name"}},
                {"y", {"same", "B", "b"}}});
  const NameFindings& found = checks.Findings();
  EXPECT_EQ(found.same_names, 5u);  // two lost in the root, été and ω, b
  ASSERT_EQ(found.same_pairs.size(), kExamples);
  EXPECT_EQ(found.same_pairs[0],
            std::make_pair(std::string("IMG_0001.JPG"), std::string("img_0001.jpg")));
  EXPECT_EQ(found.same_pairs[1],
            std::make_pair(std::string("IMG_0001.JPG"), std::string("Img_0001.Jpg")));
  EXPECT_EQ(found.same_pairs[2],
            std::make_pair(std::string("Ünïcode/été"), std::string("Ünïcode/ÉTÉ")));
  EXPECT_EQ(found.bad_names.count, 1u);
  EXPECT_EQ(found.bad_names.examples, std::vector<std::string>{"x/bad:name"});
  EXPECT_EQ(found.large_files.count, 0u);
}

TEST(NameChecks, FilesOfFourGibibytesOrMoreAndTheFirstFewPaths) {
  NameChecks checks;
  checks.Folder("");
  checks.Entry({.name = "fits", .size = kLargestFatFile});
  checks.Entry({.name = "a folder", .size = 5ull << 30, .folder = true});
  checks.Folder("videos");
  for (int i = 0; i < 5; ++i) {
    checks.Entry({.name = "v" + std::to_string(i), .size = kLargestFatFile + 1});
  }
  const NameFindings& found = checks.Findings();
  EXPECT_EQ(found.large_files.count, 5u);
  EXPECT_EQ(found.large_files.examples,
            (std::vector<std::string>{"videos/v0", "videos/v1", "videos/v2"}));
}

}  // namespace
}  // namespace compare
