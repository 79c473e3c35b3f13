// DIR's switches and target as the command reads them from DIRCMD and its arguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

/// Entry attributes as DIR's /A tests them.
enum DirAttribute : unsigned {
  kAttributeDirectory = 1,
  kAttributeHidden = 2,  // a name beginning with "."
  kAttributeSystem = 4,  // never set on the host
  kAttributeReadOnly = 8,
  kAttributeArchive = 16,  // every entry that is not a directory
};

struct DirSwitches {
  unsigned required = 0;                                    // attributes an entry must have
  unsigned excluded = kAttributeHidden | kAttributeSystem;  // attributes it must not have
  bool subdirectories = false;                              // /S
  bool bare = false;                                        // /B: names only
  bool lower_case = false;                                  // /L
  std::string order;  // /O sort keys ("GN", "-D", ...); empty: directory order
  bool help = false;  // /?
};

struct DirArguments {
  DirSwitches switches;
  std::string target;  // quotes removed; empty for the current directory
  /// The messages of a refused command line ("Invalid switch - /X"); empty when accepted.
  std::vector<std::string> errors;
};

/// Reads the DIRCMD preset first and then the arguments, so the arguments' switches win.
/// Switches may follow the target without a blank ("C:\DATA/a"); a quoted target may hold
/// blanks and slashes.
DirArguments ParseDirArguments(std::string_view dircmd, std::string_view arguments);

}  // namespace host
