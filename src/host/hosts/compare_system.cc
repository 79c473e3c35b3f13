// The real system of a comparison.
#include "host/hosts/compare_system.h"

#include <utility>

#include "host/cp437.h"
#include "host/fat/fat_volume.h"
#include "host/files/path_facts.h"
#include "host/hosts/real_host.h"
#include "host/text.h"

namespace host {
namespace {

VolumeFacts FactsOf(const FatVolume& volume) {
  return {volume.type(), volume.cluster_bytes(), volume.volume_bytes()};
}

}  // namespace

// The console the commands write to: their standard output goes line by line to the line
// taker of the command running; their messages (DIR names the folders it cannot read) to
// standard error, below the progress line, which goes first. A target without a file is no
// fault of a comparison, so its "File not found" is left out.
class RealTargetSystem::WalkConsole : public Console {
 public:
  WalkConsole(Console& console, Progress& progress,
              std::function<std::optional<std::string>(std::string_view)> in_terms_shown)
      : console_(console), progress_(progress), in_terms_shown_(std::move(in_terms_shown)) {}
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
    if (const std::optional<std::string> line = in_terms_shown_(text)) {
      host::WriteErrorLine(*line);
    } else {
      console_.Message(text);
    }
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
  std::function<std::optional<std::string>(std::string_view)> in_terms_shown_;
  const std::function<void(std::string_view)>* line_ = nullptr;
};

RealTargetSystem::RealTargetSystem(Console& console)
    : console_(std::make_unique<WalkConsole>(
          console, status_, [this](std::string_view message) { return InTermsShown(message); })) {}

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
  const FatVolume* volume = Drives().Fat(letter);
  if (volume == nullptr) return std::nullopt;
  return FactsOf(*volume);
}

PathKind RealTargetSystem::DosPathKind(std::string_view dos_path) {
  const HostPath place = Resolve(Drives(), dos_path);
  if (!place.found) return PathKind::kMissing;
  if (place.volume) return place.volume->IsDirectory() ? PathKind::kFolder : PathKind::kFile;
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

void RealTargetSystem::ShowLetterAs(char letter, const std::string& shown) {
  shown_letter_ = letter;
  shown_ = shown;
}

// DIR's messages about the letter a Linux path was mapped at, as a Linux tool words them:
// "Access denied - Z:\PRIVATE" on a folder mapped from "photos" is "cannot read directory
// 'photos/private': Permission denied"; a damaged folder of a volume names the image or device.
// Other messages (a DOS target's) stay as DIR words them.
std::optional<std::string> RealTargetSystem::InTermsShown(std::string_view message) {
  if (shown_letter_ == 0) return std::nullopt;
  if (message == std::string("Sector not found reading drive ") + shown_letter_) {
    return "tallygap: cannot read a folder of '" + PrintableValue(shown_, 400) +
           "': its clusters are damaged";
  }
  static constexpr struct {
    std::string_view dos;
    std::string_view linux;
  } kReasons[] = {{"Access denied - ", "Permission denied"},
                  {"Too many open files - ", "Too many open files"},
                  {"Error reading folder - ", "Input/output error"}};
  for (const auto& reason : kReasons) {
    if (!message.starts_with(reason.dos)) continue;
    const std::string_view dos_path = message.substr(reason.dos.size());
    if (dos_path.size() < 2 || UpperAscii(dos_path[0]) != shown_letter_ || dos_path[1] != ':')
      break;
    const std::string root = Drives().Root(shown_letter_);
    const HostPath place = Resolve(Drives(), dos_path);
    if (!place.path.starts_with(root)) break;
    std::string shown = shown_;
    const std::string below = place.path.substr(root.size());
    if (!below.empty() && !shown.ends_with('/') && below[0] != '/') shown += '/';
    if (shown.ends_with('/') && below.starts_with('/')) shown.pop_back();
    return "tallygap: cannot read directory '" + PrintableValue(shown + below, 400) +
           "': " + std::string(reason.linux);
  }
  return std::nullopt;
}

std::optional<VolumeFacts> RealTargetSystem::MapVolume(const std::string& path, int partition,
                                                       char& letter, std::string& why) {
  std::shared_ptr<FatVolume> volume;
  try {
    volume = FatVolume::Open(path, partition);
  } catch (const VolumeError& error) {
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
