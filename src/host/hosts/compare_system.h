// The real system a comparison of cluster sizes runs on: the drive table from the
// environment, Linux paths mapped onto free letters, DIR's walk over them handing out its
// entries, and the plain standard streams.
#pragma once

#include <optional>
#include <string>

#include "host/console/plain_streams.h"
#include "host/files/drive_table.h"
#include "host/target_system.h"

namespace host {

class RealTargetSystem : public TargetSystem {
 public:
  /// The drive table is read when first needed (HostFailure for a mapping it refuses).
  RealTargetSystem() = default;

  PathFacts LookAt(const std::string& path) override;
  bool HasDrive(char letter) override { return Drives().Has(letter); }
  std::optional<VolumeFacts> DriveVolume(char letter) override;
  std::string DriveFolder(char letter) override { return Drives().Root(letter); }
  PathKind DosPathKind(std::string_view dos_path) override;
  char MapFolder(const std::string& folder) override;
  std::optional<VolumeFacts> MapVolume(const std::string& path, int partition, char& letter,
                                       VolumeRefusal& refusal) override;
  void Walk(std::string_view dos_target, bool subdirs, WalkReceiver& receiver) override;
  bool WriteOut(std::string_view bytes) override;
  void WriteErrorLine(std::string_view line) override;
  bool LocaleIsUtf8() override;
  Progress& progress() override { return status_; }

 private:
  DriveTable& Drives();
  char FreeLetter();

  std::optional<DriveTable> drives_;
  StatusLine status_;
};

}  // namespace host
