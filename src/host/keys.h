// The key texts the console's key read returns: one character for an ordinary key, character
// 0 followed by the scan code for an extended key.
#pragma once

#include <string>

namespace host::keys {

inline const std::string kEnter = "\r";
inline const std::string kEsc = "\x1b";
inline const std::string kBackspace = "\b";
inline std::string Extended(char scan) {
  return std::string(1, '\0') + scan;
}
inline const std::string kUp = Extended(72);
inline const std::string kLeft = Extended(75);
inline const std::string kDown = Extended(80);
inline const std::string kRight = Extended(77);
inline const std::string kF2 = Extended(60);
inline const std::string kAltA = Extended(30);
inline const std::string kAltC = Extended(46);
inline const std::string kAltN = Extended(49);
inline const std::string kAltT = Extended(20);
inline const std::string kAltV = Extended(47);
/// A character typed that code page 437 cannot write: no screen takes it, so each beeps
/// instead of the character silently vanishing from a typed path.
inline const std::string kUnwritable = Extended(static_cast<char>(0xFF));

}  // namespace host::keys
