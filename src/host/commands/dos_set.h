// SET: the environment listing, one NAME=value line each.
#pragma once

#include <string>

namespace host {

/// The listing of an environment block (NAME=value entries, ended by a null pointer) in code
/// page 437 with CR LF line ends. Line breaks inside a value become '?', so every entry stays
/// one line.
std::string SetListing(const char* const* environment);

}  // namespace host
