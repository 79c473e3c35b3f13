// What the tests of whole runs expect to see: the switches the run gives DIR, and the results
// table's header and rules as Command Mode prints them.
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

}  // namespace test_support
