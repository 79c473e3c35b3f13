// The listing-preset check and the switch strings it decides.
#include "probes/dircmd_check.h"

#include <string>

#include "host/text.h"

namespace probes {
namespace {

constexpr std::string_view kScratch = "c:\\tmp.tm~";

}  // namespace

std::optional<bool> DircmdLineVerbose(std::string_view line) {
  const std::string upper = host::UpperCase(host::TrimLeft(line));
  if (!host::StartsWith(upper, "DIRCMD")) return std::nullopt;
  return upper.find("/V") != std::string::npos;
}

void DircmdCheck(host::Host& host, run::RunSettings& settings) {
  settings.dircmdverbose = false;
  host.Run("set > c:\\tmp.tm~");
  {
    const auto reader = host.OpenLines(kScratch);
    while (!reader->AtEnd()) {
      if (const auto verbose = DircmdLineVerbose(reader->ReadLine())) {
        settings.dircmdverbose = *verbose;
        break;
      }
    }
  }
  host.Delete(kScratch);
}

void ChooseListingSwitches(run::RunSettings& settings) {
  if (settings.dircmdverbose) {
    settings.dirflat = "/a /-w /-p /-o /-b /-v /-s > c:\\tempdir.tm~";
    settings.dirtree = "/a /-w /-p /-o /-b /-v /s > c:\\tempdir.tm~";
  } else {
    settings.dirflat = "/a /-w /-p /-o /-b /-s > c:\\tempdir.tm~";
    settings.dirtree = "/a /-w /-p /-o /-b /s > c:\\tempdir.tm~";
  }
}

}  // namespace probes
