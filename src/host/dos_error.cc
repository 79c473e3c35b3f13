// Texts of the platform's numbered errors.
#include "host/dos_error.h"

namespace host {

// Only the ten PlatformError numbers have a text; any other value falls to the default, so callers
// get a printable string and not null. The texts are literals: the pointer stays valid throughout
// the run and must not be freed.
const char* ErrorText(int number) {
  switch (number) {
    case kOverflow: return "Overflow";
    case kFileNotFound: return "File not found";
    case kDeviceIoError: return "Device I/O error";
    case kDiskFull: return "Disk full";
    case kInputPastEnd: return "Input past end of file";
    case kBadFileName: return "Bad file name";
    case kTooManyFiles: return "Too many files";
    case kPermissionDenied: return "Permission denied";
    case kPathFileAccessError: return "Path/File access error";
    case kPathNotFound: return "Path not found";
    default: return "Unprintable error";
  }
}

std::string ErrorReport(int number) {
  return std::string(ErrorText(number)) + " (error " + std::to_string(number) + ")";
}

}  // namespace host
