// What the tests of whole runs expect to see: the switches the run gives DIR, and the results
// table's heading, header and rules as Command Mode prints them.
#pragma once

#include <string>

namespace test_support {

inline constexpr const char* kFlat = "/a /-w /-p /-o /-b /-s > c:\\tempdir.tm~";
inline constexpr const char* kTree = "/a /-w /-p /-o /-b /s > c:\\tempdir.tm~";
/// The header line and the rule under it.
inline const std::string kHeader =
    " File Type      Bytes Allocated     Bytes Wasted   % Wasted     No. Files\n" +
    std::string(77, '-') + "\n";
inline const std::string kRule = std::string(77, '-') + "\n";

/// The heading's rows as a file holds them once the table has been printed over
/// "Processing... ".
inline std::string Heading(const std::string& target, const std::string& size_line) {
  return "\n drive:[path][file] ........ " + target + "\n" + size_line + "\n\n";
}

}  // namespace test_support
