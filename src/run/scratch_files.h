// The scratch files a run makes on drive C: and deletes again, each named here once.
#pragma once

#include <string>
#include <string_view>

namespace run {

/// What every listing command writes and the listing check and the evaluation read.
inline constexpr std::string_view kListing = "c:\\tempdir.tm~";
/// VER's report, read by the system check.
inline constexpr std::string_view kVersionReport = "c:\\~tmp.tmp";
/// SET's report, read for the listing preset.
inline constexpr std::string_view kSetReport = "c:\\tmp.tm~";
/// CHKDSK's report, read by the cluster-size detection.
inline constexpr std::string_view kDiskReport = "c:\\tempchk.tm~";

/// The redirection that sends a command's output into a scratch file: " > " and its name.
inline std::string Into(std::string_view file) {
  return " > " + std::string(file);
}

}  // namespace run
