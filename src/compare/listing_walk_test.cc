// The comparison's walk: its sums from the walk's events, the fan-out that hands the same walk
// to other receivers, and the lines that name the folders it cannot read.
#include "compare/listing_walk.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace compare {
namespace {

class QuietProgress : public host::Progress {
 public:
  bool active() const override { return false; }
  bool Due() const override { return false; }
  void Show(std::string_view) override {}
  void Clear() override { ++cleared; }
  int cleared = 0;
};

// A walk given by the test, its events replayed to the receiver.
class ScriptedSystem : public host::TargetSystem {
 public:
  host::PathFacts LookAt(const std::string&) override { return {}; }
  bool HasDrive(char) override { return true; }
  std::optional<host::VolumeFacts> DriveVolume(char) override { return std::nullopt; }
  std::string DriveFolder(char) override { return "/"; }
  host::PathKind DosPathKind(std::string_view) override { return host::PathKind::kFolder; }
  char MapFolder(const std::string&) override { return 'Z'; }
  std::optional<host::VolumeFacts> MapVolume(const std::string&, int, char&,
                                             host::VolumeRefusal&) override {
    return std::nullopt;
  }
  void Walk(std::string_view, bool, host::WalkReceiver& receiver) override {
    receiver.Folder("");
    receiver.Entry({"a", 5000, false});
    receiver.Entry({"\xe6\x97\xa5\xe6\x9c\xac", 0, true});
    receiver.Entry({"empty", 0, false});
    receiver.Folder("\xe6\x97\xa5\xe6\x9c\xac");
    receiver.Entry({"b", 70000, false});
    receiver.Entry({"closed", 0, true});
    receiver.Unreadable("\xe6\x97\xa5\xe6\x9c\xac/closed", EACCES);
  }
  bool WriteOut(std::string_view) override { return true; }
  void WriteErrorLine(std::string_view line) override { (err += line) += "\n"; }
  bool LocaleIsUtf8() override { return true; }
  host::Progress& progress() override { return progress_; }

  std::string err;
  QuietProgress progress_;
};

class Recorder : public host::WalkReceiver {
 public:
  void Folder(std::string_view path) override { events.push_back("D " + std::string(path)); }
  void Entry(const host::WalkEntry& entry) override {
    events.push_back((entry.folder ? "d " : "f ") + std::string(entry.name));
  }
  void Unreadable(std::string_view path, int) override {
    events.push_back("! " + std::string(path));
  }
  std::vector<std::string> events;
};

// One walk: the sums, the folders and each folder's own files under its path as stored; the
// other receivers take every event in the same order; the folder left out is named once.
TEST(ListingWalk, OneWalkForTheSumsAndEveryOtherReceiver) {
  ScriptedSystem system;
  WalkRequest request;
  request.shown = "photos";
  WalkSums sums(true);
  Recorder first, second;
  WalkTarget(system, request, {&sums, &first, &second});
  const Walked& walked = sums.walked();
  EXPECT_EQ(walked.sums.files, 2u);
  EXPECT_EQ(walked.sums.bytes, 75000u);
  EXPECT_EQ(walked.folders, 2u);
  EXPECT_EQ(walked.folders_left_out, 1u);
  ASSERT_EQ(walked.own_files.size(), 2u);
  EXPECT_EQ(walked.own_files[0].name, "");
  EXPECT_EQ(walked.own_files[0].sums.bytes, 5000u);
  EXPECT_EQ(walked.own_files[1].name, "\xe6\x97\xa5\xe6\x9c\xac");
  EXPECT_EQ(walked.own_files[1].sums.bytes, 70000u);
  EXPECT_EQ(first.events.size(), 8u);
  EXPECT_EQ(first.events, second.events);
  EXPECT_EQ(first.events.back(), "! \xe6\x97\xa5\xe6\x9c\xac/closed");
  EXPECT_EQ(system.err,
            "tallygap: cannot read directory 'photos/日本/closed': Permission denied\n");
  EXPECT_GE(system.progress_.cleared, 2);  // before the message, and at the end
  // Without a ranking no folder's sums are kept.
  WalkSums plain(false);
  WalkTarget(system, request, {&plain});
  EXPECT_TRUE(plain.walked().own_files.empty());
  EXPECT_EQ(plain.walked().sums.files, 2u);
}

TEST(ListingWalk, UnreadableFoldersAreNamedAsTheUserGaveTheTarget) {
  struct Case {
    std::string shown;
    bool dos, volume;
    std::string path;
    int error;
    std::string line;
  };
  const Case cases[] = {
      {"photos", false, false, "private", EACCES,
       "tallygap: cannot read directory 'photos/private': Permission denied"},
      {"photos/", false, false, "a/b", EMFILE,
       "tallygap: cannot read directory 'photos/a/b': Too many open files"},
      {"/srv", false, false, "", EIO, "tallygap: cannot read directory '/srv': Input/output error"},
      {"E:\\DATA", true, false, "sub/private", EACCES,
       "tallygap: cannot read directory 'E:\\DATA\\sub\\private': Permission denied"},
      {"E:\\", true, false, "x", EACCES,
       "tallygap: cannot read directory 'E:\\x': Permission denied"},
      {"F:\\", true, true, "DCIM", EIO,
       "tallygap: cannot read directory 'F:\\DCIM': it is damaged"},
      {"card.img", false, true, "", EIO,
       "tallygap: cannot read a folder of 'card.img': it is damaged"},
      {"card.img", false, true, "DCIM/100", EIO,
       "tallygap: cannot read directory 'DCIM/100' of 'card.img': it is damaged"},
      // A name's control characters are never written out as they are.
      {"t", false, false, "a\nb\x1b[2J", EACCES,
       "tallygap: cannot read directory 't/a?b?[2J': Permission denied"},
  };
  for (const Case& c : cases) {
    WalkRequest request;
    request.shown = c.shown;
    request.dos = c.dos;
    request.volume = c.volume;
    EXPECT_EQ(UnreadableLine(request, c.path, c.error), c.line);
  }
  EXPECT_EQ(FolderOfDosTarget("C:\\DATA\\*.TXT"), "C:\\DATA");
  EXPECT_EQ(FolderOfDosTarget("C:\\*.TXT"), "C:\\");
  EXPECT_EQ(FolderOfDosTarget("c:/a/one.txt"), "c:/a");
  EXPECT_EQ(FolderOfDosTarget("C:*.TXT"), "C:");
}

}  // namespace
}  // namespace compare
