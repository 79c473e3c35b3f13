// The directory entry of the target choice: the typed path with its character rules, and the
// normal form the listing is taken of.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "run/run.h"

namespace menu {

/// Reads a path on row 15 from column 38, 30 characters wide. Returns it in upper case, or
/// nothing when it was cancelled (Esc, or Enter on an empty text), with `definedir` cleared.
std::optional<std::string> DirectoryEntry(run::Run& run);

/// Puts a typed path (upper case) into its normal form as `target`, `targetshown` and
/// `targetlength`, and shows it on row 15. Raises 246 for drive A: or B:, and 245 under
/// `filerr` for a malformed path; `errtrap` is in force again afterwards.
void NormaliseTarget(run::Run& run, std::string path);

}  // namespace menu
