// The absolute, link-free form of a path, so that nothing depends on the working directory.
#pragma once

#include <string>

namespace host {

/// The path without links, "." or ".." (realpath); the path as given when it cannot be
/// resolved.
std::string AbsolutePath(const std::string& path);

}  // namespace host
