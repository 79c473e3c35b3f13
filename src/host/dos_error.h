// The numbered errors of the DOS platform, raised by host operations as DosError.
#pragma once

#include <exception>
#include <string>

namespace host {

/// Platform error numbers, with the values the system gives them.
enum PlatformError : int {
  kOverflow = 6,
  kFileNotFound = 53,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kPermissionDenied = 70,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

/// A numbered error: abandons the step in progress and goes to the trap in force.
struct DosError : std::exception {
  explicit DosError(int error_number) : number(error_number) {}
  const char* what() const noexcept override { return "DOS error"; }
  int number;
};

/// The system's text for an error number ("Disk full"); "Unprintable error" for numbers
/// without one.
const char* ErrorText(int number);

/// The platform error number for a failed host call's errno. `parent_missing`: a directory on
/// the way to the name does not exist, which makes a missing name "Path not found" (76).
int DosErrorFromErrno(int error_number, bool parent_missing = false);

/// The standard report of an unhandled error: "Disk full (error 61)".
std::string ErrorReport(int number);

}  // namespace host
