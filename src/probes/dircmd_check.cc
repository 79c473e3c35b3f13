// The listing-preset check and the switch strings it decides.
#include "probes/dircmd_check.h"

#include <string>

#include "host/text.h"
#include "run/scratch_files.h"

namespace probes {

// Finds out whether the DIRCMD preset holds "/V" and builds the listing switches from the answer.
// DircmdCheck stores the flag that ChooseListingSwitches reads, so it has to run first. With the
// flag set, both strings gain "/-v" to cancel the preset.
std::optional<bool> DircmdLineVerbose(std::string_view line) {
  const std::string upper = host::UpperCase(host::TrimLeft(line));
  if (!host::StartsWith(upper, "DIRCMD")) return std::nullopt;
  return upper.find("/V") != std::string::npos;
}

void DircmdCheck(host::Host& host, run::RunSettings& settings) {
  // Stays false when the environment has no DIRCMD line.
  settings.dircmdverbose = false;
  host.Run("set" + run::Into(run::kSetReport));
  {
    // The inner block ends the reader's life before the file is deleted.
    const auto reader = host.OpenLines(run::kSetReport);
    while (!reader->AtEnd()) {
      if (const auto verbose = DircmdLineVerbose(reader->ReadLine())) {
        settings.dircmdverbose = *verbose;
        break;
      }
    }
  }
  host.Delete(run::kSetReport);
}

void ChooseListingSwitches(run::RunSettings& settings) {
  if (settings.dircmdverbose) {
    settings.dirflat = "/a /-w /-p /-o /-b /-v /-s" + run::Into(run::kListing);
    settings.dirtree = "/a /-w /-p /-o /-b /-v /s" + run::Into(run::kListing);
  } else {
    settings.dirflat = "/a /-w /-p /-o /-b /-s" + run::Into(run::kListing);
    settings.dirtree = "/a /-w /-p /-o /-b /s" + run::Into(run::kListing);
  }
}

}  // namespace probes
