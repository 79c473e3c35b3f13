// The comparison run against a stand-in system: how the target's form, its mount and the
// options decide what is read and planned for, with the walk's entries given by the test.
#include "driver/compare_command.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "driver/linux_command_line.h"
#include "support/stand_in_system.h"

namespace driver {
namespace {

using test_support::StandInSystem;
using Event = StandInSystem::Event;

int Compare(StandInSystem& system, std::vector<std::string> args) {
  args.insert(args.begin(), "tallygap");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return RunLinuxCommandLine(static_cast<int>(args.size()), argv.data(), system);
}

const std::vector<Event> kWalk = {
    {'D', ""}, {'f', "x.bin", 5000}, {'d', "a"}, {'D', "a"}, {'f', "y", 70000},
};

// A folder on a FAT mount: the mount's cluster size is the actual one, its device's size the
// volume, the FAT type told by the mount's count of clusters.
TEST(CompareCommand, AFolderOnAFatMountPlansForItsDevice) {
  StandInSystem system;
  host::PathFacts& card = system.paths["/media/u/CARD"];
  card.kind = host::PathKind::kFolder;
  card.absolute = "/media/u/CARD";
  card.mount_fs = "fat";
  card.mount_cluster = 32768;
  card.mount_clusters = 120000;
  card.mount_device = "/dev/sdz1";
  card.mount_bytes = 4000000000;
  system.events = kWalk;
  EXPECT_EQ(Compare(system, {"--compare", "/media/u/CARD", "--format", "json"}), 0) << system.err;
  EXPECT_EQ(system.mapped, "/media/u/CARD");
  ASSERT_EQ(system.walks.size(), 1u);
  EXPECT_EQ(system.walks[0], "Z:\\ /s");
  for (const char* part : {"\"read_as\": \"folder\"", "\"volume_bytes\": 4000000000",
                           "\"files\": 2", "\"file_bytes\": 75000", "\"folders\": 1",
                           "\"actual_cluster\": 32768", "\"actual_fs\": \"fat32\""}) {
    EXPECT_NE(system.out.find(part), std::string::npos) << part << "\n" << system.out;
  }
  // The text names the device and the actual size; --volume overrides the device's size.
  StandInSystem text;
  text.paths = system.paths;
  text.events = kWalk;
  EXPECT_EQ(Compare(text, {"--compare", "/media/u/CARD"}), 0);
  EXPECT_NE(text.out.find("Volume: 3.73 GiB (/dev/sdz1). Formatted with 32 KiB clusters (FAT32)."),
            std::string::npos)
      << text.out;
  StandInSystem given;
  given.paths = system.paths;
  given.events = kWalk;
  EXPECT_EQ(Compare(given, {"--compare", "--volume=1G", "--format=json", "/media/u/CARD"}), 0);
  EXPECT_NE(given.out.find("\"volume_bytes\": 1073741824"), std::string::npos) << given.out;
}

// A file that holds no FAT volume is one file, on an exFAT mount here; a DOS target goes to
// DIR as typed, one that names no drive is refused.
TEST(CompareCommand, OneFileAndDosTargets) {
  StandInSystem system;
  host::PathFacts& movie = system.paths["/media/u/X/movie.mkv"];
  movie.kind = host::PathKind::kFile;
  movie.absolute = "/media/u/X/movie.mkv";
  movie.bytes = 5000000001;
  movie.mount_fs = "exfat";
  movie.mount_cluster = 131072;
  EXPECT_EQ(Compare(system, {"--compare", "--fs=exfat", "--format=json", "/media/u/X/movie.mkv"}),
            0);
  EXPECT_TRUE(system.walks.empty());
  for (const char* part : {"\"read_as\": \"file\"", "\"files\": 1", "\"file_bytes\": 5000000001",
                           "\"actual_cluster\": 131072", "\"actual_fs\": \"exfat\"",
                           "\"default_cluster\": {\"exfat\": null}"}) {
    EXPECT_NE(system.out.find(part), std::string::npos) << part << "\n" << system.out;
  }
  StandInSystem dos;
  dos.events = kWalk;
  EXPECT_EQ(Compare(dos, {"--compare", "--no-subdirs", "C:\\My Data"}), 0);
  ASSERT_EQ(dos.walks.size(), 1u);
  EXPECT_EQ(dos.walks[0], "C:\\My Data");
  EXPECT_EQ(dos.out.substr(0, dos.out.find('\n')), "Read as a DOS target: C:\\My Data");
  StandInSystem absent;
  EXPECT_EQ(Compare(absent, {"--compare", "e:\\"}), 1);
  EXPECT_EQ(absent.err,
            "tallygap: cannot access 'e:\\': No such file or directory (nor is E: a drive: "
            "TALLYGAP_DRIVE_E maps one)\n");
  EXPECT_EQ(absent.out, "");
}

// An image whose volume is the image's own is named in the command that formats it; one whose
// volume is a partition is not, as formatting the image would lay one volume over all of it.
TEST(CompareCommand, TheCommandNamesTheImageOnlyWhereItIsTheVolume) {
  for (const std::uint64_t offset : {std::uint64_t{0}, std::uint64_t{2048 * 512}}) {
    SCOPED_TRACE(offset);
    StandInSystem system;
    host::PathFacts& image = system.paths["card.img"];
    image.kind = host::PathKind::kFile;
    image.absolute = "/home/u/card.img";
    image.bytes = 100 << 20;
    system.volumes["/home/u/card.img"] = {host::FileSystem::kFat16, 2048, 51200000, false, offset};
    system.events = kWalk;
    EXPECT_EQ(Compare(system, {"--compare", "card.img"}), 0) << system.err;
    const bool whole = offset == 0;
    EXPECT_EQ(system.out.find("mkfs.fat -F 16 -S 512 -s 4 card.img\n") != std::string::npos, whole)
        << system.out;
    EXPECT_EQ(system.out.find("\nFormatting erases everything on the volume, a partition of "
                              "card.img. To format\nit so, with DEVICE that partition's device "
                              "(lsblk lists them; losetup --partscan\nmakes them for an image):"
                              "\n  mkfs.fat -F 16 -S 512 -s 4 DEVICE\n") != std::string::npos,
              !whole)
        << system.out;
    StandInSystem json;
    json.paths = system.paths;
    json.volumes = system.volumes;
    json.events = kWalk;
    EXPECT_EQ(Compare(json, {"--compare", "--format=json", "card.img"}), 0);
    EXPECT_NE(json.out.find(whole ? "\"mkfs\": \"mkfs.fat -F 16 -S 512 -s 4 card.img\""
                                  : "\"mkfs\": \"mkfs.fat -F 16 -S 512 -s 4 DEVICE\""),
              std::string::npos)
        << json.out;
  }
}

}  // namespace
}  // namespace driver
