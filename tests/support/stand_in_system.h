// A comparison's system for tests: Linux paths and the walk's entries as the test gives them, the
// drives it names, and the standard streams kept as text.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/target_system.h"
#include "host/text.h"

namespace test_support {

class QuietProgress : public host::Progress {
 public:
  bool active() const override { return false; }
  bool Due() const override { return false; }
  void Show(std::string_view) override {}
  void Clear() override {}
};

class StandInSystem : public host::TargetSystem {
 public:
  host::PathFacts LookAt(const std::string& path) override {
    const auto found = paths.find(path);
    if (found != paths.end()) return found->second;
    host::PathFacts missing;
    missing.why = "No such file or directory";
    return missing;
  }
  bool HasDrive(char letter) override {
    return drives.find(host::UpperAscii(letter)) != std::string::npos;
  }
  std::optional<host::VolumeFacts> DriveVolume(char) override { return std::nullopt; }
  std::string DriveFolder(char) override { return "/home/u"; }
  host::PathKind DosPathKind(std::string_view) override { return host::PathKind::kFolder; }
  char MapFolder(const std::string& folder) override {
    mapped = folder;
    return 'Z';
  }
  std::optional<host::VolumeFacts> MapVolume(const std::string& path, int, char& letter,
                                             host::VolumeRefusal& refusal) override {
    const auto found = volumes.find(path);
    if (found != volumes.end()) {
      letter = 'Y';
      return found->second;
    }
    refusal = cut_short.count(path) != 0
                  ? host::VolumeRefusal{host::VolumeRefusal::Kind::kCutShort,
                                        "truncated: the volume is larger than the file"}
                  : host::VolumeRefusal{host::VolumeRefusal::Kind::kNoVolume, "no FAT boot sector"};
    return std::nullopt;
  }
  void Walk(std::string_view dos_target, bool subdirs, host::WalkReceiver& receiver) override {
    walks.push_back(std::string(dos_target) + (subdirs ? " /s" : ""));
    for (const Event& event : events) {
      switch (event.kind) {
        case 'D': receiver.Folder(event.name); break;
        case 'f': receiver.Entry({event.name, event.size, false}); break;
        case 'd': receiver.Entry({event.name, 0, true}); break;
        default: receiver.Unreadable(event.name, static_cast<int>(event.size)); break;
      }
    }
  }
  bool WriteOut(std::string_view bytes) override {
    out += bytes;
    return writable;
  }
  void WriteErrorLine(std::string_view text) override { (err += text) += "\n"; }
  bool LocaleIsUtf8() override { return true; }
  host::Progress& progress() override { return progress_; }

  /// A folder ('D'), a file ('f'), a folder entry ('d') or a folder that cannot be read
  /// ('!', the errno as its size).
  struct Event {
    char kind;
    std::string name;
    std::uint64_t size = 0;
  };
  std::map<std::string, host::PathFacts> paths;
  std::map<std::string, host::VolumeFacts> volumes;  // files that hold a FAT volume
  std::set<std::string> cut_short;                   // files whose FAT volume is cut short
  std::string drives = "C";                          // the letters defined
  std::vector<Event> events;
  std::vector<std::string> walks;
  std::string mapped, out, err;
  bool writable = true;

 private:
  QuietProgress progress_;
};

}  // namespace test_support
