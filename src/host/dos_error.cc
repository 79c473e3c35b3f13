// Texts of the platform's numbered errors.
#include "host/dos_error.h"

#include <cerrno>

namespace host {

// Translates in two steps that meet in the platform's numbers: a failed host call's errno becomes
// a number, and a number becomes text. An errno without a case falls back to 75, and a number
// without a text gets a shared phrase, so unknown input still gives an answer.
int DosErrorFromErrno(int error_number, bool parent_missing) {
  switch (error_number) {
    case ENOENT: return parent_missing ? kPathNotFound : kFileNotFound;
    // Without a missing parent this is 75, not 53: something was found on the way, but it is no
    // directory.
    case ENOTDIR: return parent_missing ? kPathNotFound : kPathFileAccessError;
    case EACCES:
    case EPERM:
    case EROFS: return kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskFull;
    case EIO: return kDeviceIoError;
    case EMFILE:
    case ENFILE: return kTooManyFiles;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ: return kBadFileName;
    default: return kPathFileAccessError;
  }
}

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
  // The number is repeated after the text, which keeps numbers apart that share "Unprintable
  // error".
  return std::string(ErrorText(number)) + " (error " + std::to_string(number) + ")";
}

}  // namespace host
