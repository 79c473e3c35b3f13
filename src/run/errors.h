// Every error number the program raises or tests.
#pragma once

#include "host/dos_error.h"

namespace run {

using host::DosError;

inline constexpr int kListingTooLong = 235;  // Menu Mode size test: evaluate on a fresh screen
inline constexpr int kNoProbeEntry = 238;    // the probe listing has no entry line
inline constexpr int kTargetRefused = 245;   // a typed target or its listing is refused
inline constexpr int kDriveAorB = 246;       // a typed target on drive A: or B:
inline constexpr int kNoFileFound = 247;     // Command Mode: the evaluation finds no entry

inline constexpr int kOverflow = host::kOverflow;
inline constexpr int kFileNotFound = host::kFileNotFound;
inline constexpr int kInputPastEnd = host::kInputPastEnd;
inline constexpr int kDiskFull = host::kDiskFull;

/// How the process ends.
enum class ExitStatus : int { kOrdinary = 0, kRefused = 1, kUnhandled = 2 };

}  // namespace run
