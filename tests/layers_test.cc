// The folders of the program depend one way only: host/ at the bottom, then run/, then the
// parts (analysis/, probes/, report/, menu/, compare/), then driver/. A file includes only from its own
// folder and the folders below it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "support/samples.h"

namespace {

const std::map<std::string, std::set<std::string>>& Below() {
  static const std::map<std::string, std::set<std::string>> below = {
      {"host", {}},
      {"run", {"host"}},
      {"analysis", {"host", "run"}},
      {"probes", {"host", "run", "analysis"}},
      {"report", {"host", "run", "analysis"}},
      {"menu", {"host", "run", "analysis", "probes", "report"}},
      {"compare", {"host", "run", "analysis", "report"}},
      {"driver", {"host", "run", "analysis", "probes", "report", "menu", "compare"}},
  };
  return below;
}

TEST(Layers, NoFolderIncludesFromAFolderAboveIt) {
  const std::filesystem::path source = test_support::RepositoryPath("src");
  ASSERT_TRUE(std::filesystem::is_directory(source)) << source;
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(source)) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".h" && extension != ".cc") continue;
    const std::string folder = entry.path().parent_path().filename().string();
    const auto rule = Below().find(folder);
    ASSERT_NE(rule, Below().end()) << "a folder without its place among the layers: " << folder;
    const bool is_test = entry.path().stem().string().ends_with("_test");
    std::ifstream file(entry.path());
    ++files;
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
      constexpr std::string_view kInclude = "#include \"";
      if (!line.starts_with(kInclude)) continue;
      const std::string included = line.substr(kInclude.size());
      const std::string from = included.substr(0, included.find('/'));
      if (from == folder || rule->second.contains(from)) continue;
      if (is_test && from == "support") continue;
      ADD_FAILURE() << entry.path().lexically_relative(source).string() << ":" << number
                    << " includes " << included.substr(0, included.size() - 1);
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
