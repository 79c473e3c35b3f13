// The real system of a comparison.
#include "host/hosts/compare_system.h"

#include <memory>

#include "host/commands/dos_commands.h"
#include "host/exfat/exfat_volume.h"
#include "host/fat/fat_volume.h"
#include "host/files/path_facts.h"
#include "host/host.h"
#include "host/posix/signals.h"

namespace host {
namespace {

// The letter must already be mapped to a FAT or exFAT volume: whatever is not FAT is taken as
// exFAT without a check for null. The last field can be true only for exFAT.
VolumeFacts FactsOf(const DriveTable& drives, char letter) {
  if (const FatVolume* fat = drives.Fat(letter))
    return {fat->type(), fat->cluster_bytes(), fat->volume_bytes(), false};
  const ExfatVolume* exfat = drives.Exfat(letter);
  return {FileSystem::kExfat, exfat->cluster_bytes(), exfat->volume_bytes(), exfat->from_backup()};
}

}  // namespace

// The table is built at the first call that needs it, so a refused drive variable raises
// HostFailure there and not at construction. Later calls share the table, including the letters
// mapped since.
DriveTable& RealTargetSystem::Drives() {
  if (!drives_) drives_ = DriveTable::FromEnvironment();
  return *drives_;
}

PathFacts RealTargetSystem::LookAt(const std::string& path) {
  // The qualifier matters: a bare LookAt would find this method again and recurse without end.
  return host::LookAt(path);
}

std::optional<VolumeFacts> RealTargetSystem::DriveVolume(char letter) {
  if (!Drives().IsVolume(letter)) return std::nullopt;
  return FactsOf(Drives(), letter);
}

PathKind RealTargetSystem::DosPathKind(std::string_view dos_path) {
  const HostPath place = Resolve(Drives(), dos_path);
  if (!place.found) return PathKind::kMissing;
  // A place on a volume has no Linux path to look at, so its kind comes from the volume.
  if (place.volume) return place.volume->IsDirectory() ? PathKind::kFolder : PathKind::kFile;
  return host::LookAt(place.path).kind;
}

// Searches from Z down to D, so A, B and C are never handed out; with Z and Y taken it gives X.
// Returns 0 when none is free.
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
                                                       char& letter, VolumeRefusal& refusal) {
  letter = FreeLetter();
  if (letter == 0) {
    refusal = {VolumeRefusal::Kind::kNoLetter, "no drive letter is left to map it"};
    return std::nullopt;
  }
  if (const auto refused = Drives().MapVolumeIn(letter, path, partition)) {
    refusal = {refused->cut_short ? VolumeRefusal::Kind::kCutShort : VolumeRefusal::Kind::kNoVolume,
               refused->why, refused->exfat};
    // The letter was only tried, so the caller gets 0 here too, as when none was free.
    letter = 0;
    return std::nullopt;
  }
  return FactsOf(Drives(), letter);
}

// DIR's walk as the command interpreter runs it, with no interpreter: no lock on C:, no
// listing file, no scratch file.
void RealTargetSystem::Walk(std::string_view dos_target, bool subdirs, WalkReceiver& receiver) {
  // The entries reach the caller through the receiver; printed text and messages are dropped.
  class NoOutput : public CommandOutput {
   public:
    void Out(std::string_view) override {}
    void Message(std::string_view) override {}
  } output;
  CommandContext context{Drives(), Personality::kWindows95, output, InterruptFlag()};
  WalkEntries(context, dos_target, subdirs, receiver);
  // A signal that came during the walk is raised here, so a listing that may be cut short does not
  // pass for a whole one.
  if (const int signal = PendingSignal(); signal != 0) throw Interrupted{signal};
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
