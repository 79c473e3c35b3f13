// The real system a comparison of cluster sizes runs on: the drive table from the
// environment, Linux paths mapped onto free letters, the real host over them and the plain
// standard streams.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/console/plain_streams.h"
#include "host/files/drive_table.h"
#include "host/host.h"
#include "host/target_system.h"

namespace host {

class RealTargetSystem : public TargetSystem {
 public:
  /// `console` is the one the host's commands report through. The drive table is read when
  /// first needed (HostFailure for a mapping it refuses).
  explicit RealTargetSystem(Console& console);
  ~RealTargetSystem() override;

  PathFacts LookAt(const std::string& path) override;
  bool HoldsExfat(const std::string& path, int partition) override;
  bool HasDrive(char letter) override { return Drives().Has(letter); }
  std::optional<VolumeFacts> DriveVolume(char letter) override;
  std::string DriveFolder(char letter) override { return Drives().Root(letter); }
  PathKind DosPathKind(std::string_view dos_path) override;
  char MapFolder(const std::string& folder) override;
  void ShowLetterAs(char letter, const std::string& shown) override;
  std::optional<VolumeFacts> MapVolume(const std::string& path, int partition, char& letter,
                                       VolumeRefusal& refusal) override;
  void RunForLines(std::string_view command_line,
                   const std::function<void(std::string_view)>& line) override;
  std::uint64_t FoldersLeftOut() override;
  bool WriteOut(std::string_view bytes) override;
  void WriteErrorLine(std::string_view line) override;
  bool LocaleIsUtf8() override;
  Progress& progress() override { return status_; }

 private:
  class WalkConsole;
  DriveTable& Drives();
  char FreeLetter();
  std::optional<std::string> InTermsShown(std::string_view message);

  std::optional<DriveTable> drives_;
  StatusLine status_;
  std::unique_ptr<WalkConsole> console_;
  std::unique_ptr<Host> host_;
  char shown_letter_ = 0;
  std::string shown_;
};

}  // namespace host
