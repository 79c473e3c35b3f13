// The real system of a comparison.
#include "host/hosts/compare_system.h"

#include "host/fat/fat_volume.h"
#include "host/files/path_facts.h"
#include "host/hosts/real_host.h"

namespace host {
namespace {

VolumeFacts FactsOf(const FatVolume& volume) {
  const char* fs = volume.type() == FatType::kFat12   ? "fat12"
                   : volume.type() == FatType::kFat16 ? "fat16"
                                                      : "fat32";
  return {fs, volume.cluster_bytes(), volume.volume_bytes()};
}

}  // namespace

// The console the commands write to: their standard output goes line by line to the line
// taker of the command running; their messages (DIR names the folders it cannot read) to
// standard error, below the progress line, which goes first. A target without a file is no
// fault of a comparison, so its "File not found" is left out.
class RealTargetSystem::WalkConsole : public Console {
 public:
  WalkConsole(Console& console, Progress& progress) : console_(console), progress_(progress) {}
  void Take(const std::function<void(std::string_view)>* line) { line_ = line; }
  void TextMode() override { console_.TextMode(); }
  void SetColors(int foreground, int background) override {
    console_.SetColors(foreground, background);
  }
  void Locate(int row, int column) override { console_.Locate(row, column); }
  int Row() override { return console_.Row(); }
  void Clear() override { console_.Clear(); }
  void Print(std::string_view text, bool line_end) override {
    if (line_ != nullptr) {
      (*line_)(text);
    } else {
      console_.Print(text, line_end);
    }
  }
  void Message(std::string_view text) override {
    if (text == "File not found") return;
    progress_.Clear();
    console_.Message(text);
  }
  void HoldMessages() override { console_.HoldMessages(); }
  void EndHolding(bool show) override { console_.EndHolding(show); }
  std::string InKey() override { return console_.InKey(); }
  void Beep() override { console_.Beep(); }
  void Leave() override { console_.Leave(); }
  void Report(std::string_view line) override { console_.Report(line); }
  void Suspend() override { console_.Suspend(); }
  void Resume() override { console_.Resume(); }

 private:
  Console& console_;
  Progress& progress_;
  const std::function<void(std::string_view)>* line_ = nullptr;
};

RealTargetSystem::RealTargetSystem(Console& console)
    : console_(std::make_unique<WalkConsole>(console, status_)) {}

DriveTable& RealTargetSystem::Drives() {
  if (!drives_) drives_ = DriveTable::FromEnvironment();
  return *drives_;
}

RealTargetSystem::~RealTargetSystem() {
  if (host_) console_->Leave();
}

PathFacts RealTargetSystem::LookAt(const std::string& path) {
  return host::LookAt(path);
}

bool RealTargetSystem::HoldsExfat(const std::string& path, int partition) {
  return host::HoldsExfat(path, partition);
}

std::optional<VolumeFacts> RealTargetSystem::DriveVolume(char letter) {
  const FatVolume* volume = Drives().Volume(letter);
  if (volume == nullptr) return std::nullopt;
  return FactsOf(*volume);
}

PathKind RealTargetSystem::DosPathKind(std::string_view dos_path) {
  const HostPath place = Resolve(Drives(), dos_path);
  if (!place.found) return PathKind::kMissing;
  if (place.volume != nullptr)
    return place.entry.IsDirectory() ? PathKind::kFolder : PathKind::kFile;
  return host::LookAt(place.path).kind;
}

char RealTargetSystem::FreeLetter() {
  for (char letter = 'Z'; letter > 'C'; --letter) {
    if (!Drives().Has(letter)) return letter;
  }
  return 0;
}

char RealTargetSystem::MapFolder(const std::string& folder) {
  const char letter = FreeLetter();
  if (letter != 0) Drives().Map(letter, folder);
  return letter;
}

std::optional<VolumeFacts> RealTargetSystem::MapVolume(const std::string& path, int partition,
                                                       char& letter, std::string& why) {
  std::shared_ptr<FatVolume> volume;
  try {
    volume = FatVolume::Open(path, partition);
  } catch (const FatVolumeError& error) {
    why = error.reason;
    return std::nullopt;
  }
  letter = FreeLetter();
  if (letter == 0) {
    why = "no drive letter is left to map it";
    return std::nullopt;
  }
  Drives().MapVolume(letter, path, volume);
  return FactsOf(*volume);
}

void RealTargetSystem::RunForLines(std::string_view command_line,
                                   const std::function<void(std::string_view)>& line) {
  if (!host_) {
    static char name[] = "tallygap";
    static char* argv[] = {name, nullptr};
    host_ = std::make_unique<RealHost>(1, argv, Drives(), *console_);
  }
  console_->Take(&line);
  try {
    host_->Run(command_line);
  } catch (...) {
    console_->Take(nullptr);
    throw;
  }
  console_->Take(nullptr);
}

std::uint64_t RealTargetSystem::FoldersLeftOut() {
  return host_ ? host_->FoldersLeftOut() : 0;
}

bool RealTargetSystem::WriteOut(std::string_view bytes) {
  return host::WriteOut(bytes);
}

void RealTargetSystem::WriteErrorLine(std::string_view line) {
  host::WriteErrorLine(line);
}

bool RealTargetSystem::LocaleIsUtf8() {
  return host::LocaleIsUtf8();
}

}  // namespace host
