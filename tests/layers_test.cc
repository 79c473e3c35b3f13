// The folders of the program depend one way only: host/ at the bottom, then run/, then the
// parts (analysis/, probes/, report/, menu/, compare/), then driver/. A file includes only from
// its own folder and the folders below it. Inside host/ the rooms keep the same rule, and the
// rest of the program sees only the top of host/ (the seam and its shared words); main.cc,
// which puts the real host together, and the tests may reach into the rooms.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "support/samples.h"

namespace {

using Rule = std::map<std::string, std::set<std::string>>;

const Rule& Layers() {
  static const Rule below = {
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

// The rooms of host/, "" for its top.
const Rule& Rooms() {
  static const Rule below = {
      {"", {}},
      {"posix", {""}},
      {"names", {""}},
      {"console", {"", "posix"}},
      {"volume", {"", "posix"}},
      {"fat", {"", "posix", "names", "volume"}},
      {"exfat", {"", "posix", "names", "volume"}},
      {"files", {"", "posix", "names", "volume", "fat", "exfat"}},
      {"commands", {"", "posix", "names", "volume", "fat", "exfat", "files"}},
      {"interpreter", {"", "posix", "names", "volume", "fat", "exfat", "files", "commands"}},
      {"hosts",
       {"", "posix", "names", "console", "volume", "fat", "exfat", "files", "commands",
        "interpreter"}},
  };
  return below;
}

struct Place {
  std::string layer;  // the folder under src/
  std::string room;   // under host/: the sub-folder, "" for the top; elsewhere ""
};

// "host/fat/fat_volume.h" -> {host, fat}; "host/host.h" -> {host, ""}; "run/run.h" -> {run, ""}.
Place PlaceOf(const std::filesystem::path& relative) {
  auto part = relative.begin();
  Place place{part->string(), ""};
  if (place.layer == "host" && std::distance(relative.begin(), relative.end()) > 2)
    place.room = std::next(part)->string();
  return place;
}

TEST(Layers, NoFolderIncludesFromAFolderAboveIt) {
  const std::filesystem::path source = test_support::RepositoryPath("src");
  ASSERT_TRUE(std::filesystem::is_directory(source)) << source;
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(source)) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".h" && extension != ".cc") continue;
    const std::filesystem::path relative = entry.path().lexically_relative(source);
    const Place from = PlaceOf(relative);
    const auto layer = Layers().find(from.layer);
    ASSERT_NE(layer, Layers().end()) << "a folder without its place among the layers: " << relative;
    const auto room = Rooms().find(from.room);
    ASSERT_TRUE(from.layer != "host" || room != Rooms().end())
        << "a room of host/ without its place: " << relative;
    const bool is_test = entry.path().stem().string().ends_with("_test");
    const bool wires_the_host = relative == "driver/main.cc";
    std::ifstream file(entry.path());
    ++files;
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
      constexpr std::string_view kInclude = "#include \"";
      if (!line.starts_with(kInclude)) continue;
      const std::string included = line.substr(kInclude.size(), line.rfind('"') - kInclude.size());
      const Place to = PlaceOf(included);
      bool allowed = false;
      if (is_test && (to.layer == "support" || included == "host/hosts/memory_host.h")) {
        allowed = true;
      } else if (to.layer != from.layer) {
        allowed = layer->second.contains(to.layer) &&
                  (to.layer != "host" || to.room.empty() || is_test || wires_the_host);
      } else if (from.layer == "host") {
        allowed = to.room == from.room || room->second.contains(to.room);
      } else {
        allowed = true;
      }
      if (!allowed) ADD_FAILURE() << relative.string() << ":" << number << " includes " << included;
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
