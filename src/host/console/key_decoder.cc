// Decodes curses key codes and raw terminal bytes into the PC's key texts: characters in code
// page 437, extended keys as character 0 and the scan code.
#include "host/console/key_decoder.h"

#include "host/cp437.h"
#include "host/keys.h"

namespace host {
namespace {

using keys::Extended;

// Scan codes of the letter keys A to Z on the PC keyboard.
constexpr char kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                  49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
constexpr char kScanHome = 71, kScanEnd = 79, kScanPageUp = 73, kScanPageDown = 81;
constexpr char kScanInsert = 82, kScanDelete = 83;

// F1 to F10 report scan codes 59 to 68.
std::string FunctionKey(int n) {
  return n >= 1 && n <= 10 ? Extended(static_cast<char>(58 + n)) : std::string();
}

std::string Alt(char32_t letter) {
  const int scan = LetterScanCode(letter);
  return scan != 0 ? Extended(static_cast<char>(scan)) : std::string();
}

std::string Character(char32_t c) {
  if (c == 0) return {};
  if (c == '\r' || c == '\n') return keys::kEnter;
  if (c == 8 || c == 127) return keys::kBackspace;
  if (c < 32) return std::string(1, static_cast<char>(c));
  const int byte = UnicodeToCp437(c);
  return byte < 0 ? keys::kUnwritable : std::string(1, static_cast<char>(byte));
}

// The keys whose sequences end in a letter: CSI (ESC [) and SS3 (ESC O) alike.
std::string LetterFinal(char final) {
  switch (final) {
    case 'A': return keys::kUp;
    case 'B': return keys::kDown;
    case 'C': return keys::kRight;
    case 'D': return keys::kLeft;
    case 'H': return Extended(kScanHome);
    case 'F': return Extended(kScanEnd);
    case 'P': return FunctionKey(1);
    case 'Q': return FunctionKey(2);
    case 'R': return FunctionKey(3);
    case 'S': return FunctionKey(4);
    default: return {};
  }
}

// ESC [ n ~, the VT220 form of the editing and function keys.
std::string TildeKey(std::string_view parameters) {
  int n = 0;
  for (char c : parameters) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
    if (n > 99) return {};  // no key has a number this long; more digits would overflow
  }
  switch (n) {
    case 1:
    case 7: return Extended(kScanHome);
    case 4:
    case 8: return Extended(kScanEnd);
    case 2: return Extended(kScanInsert);
    case 3: return Extended(kScanDelete);
    case 5: return Extended(kScanPageUp);
    case 6: return Extended(kScanPageDown);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return FunctionKey(n - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return FunctionKey(n - 11);
    default: return {};
  }
}

std::size_t DecodeCsi(std::string_view bytes, bool complete, std::string& key) {
  key.clear();
  if (bytes.size() == 2) return complete ? 2 : 0;
  if (bytes[2] == '[') {  // the Linux console's F1 to F5: ESC [ [ A to E
    if (bytes.size() == 3) return complete ? 3 : 0;
    if (bytes[3] >= 'A' && bytes[3] <= 'E') key = FunctionKey(bytes[3] - 'A' + 1);
    return 4;
  }
  std::size_t i = 2;
  while (i < bytes.size() && bytes[i] >= 0x30 && bytes[i] <= 0x3F) ++i;  // parameters
  while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F) ++i;  // intermediates
  if (i == bytes.size()) return complete ? i : 0;
  const char final = bytes[i];
  if (final < 0x40 || final > 0x7E) return i;  // broken off: the rest is read on its own
  key = final == '~' ? TildeKey(bytes.substr(2, i - 2)) : LetterFinal(final);
  return i + 1;
}

std::size_t DecodeEscape(std::string_view bytes, bool complete, std::string& key) {
  key.clear();
  if (bytes.size() == 1) {
    if (!complete) return 0;
    key = keys::kEsc;
    return 1;
  }
  const char second = bytes[1];
  if (second == '[') return DecodeCsi(bytes, complete, key);
  if (second == 'O') {
    if (bytes.size() == 2) {
      if (!complete) return 0;
      key = Alt('O');
      return 2;
    }
    key = bytes[2] == 'M' ? keys::kEnter : LetterFinal(bytes[2]);
    return 3;
  }
  if (second == '\x1b') {  // Esc twice: the first one is Esc
    key = keys::kEsc;
    return 1;
  }
  key = Alt(static_cast<unsigned char>(second));
  return 2;
}

std::size_t DecodeUtf8Key(std::string_view bytes, bool complete, std::string& key) {
  key.clear();
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const std::size_t length = lead >= 0xF8   ? 0
                             : lead >= 0xF0 ? 4
                             : lead >= 0xE0 ? 3
                             : lead >= 0xC0 ? 2
                                            : 0;
  if (length == 0) return 1;
  for (std::size_t i = 1; i < length; ++i) {
    if (i == bytes.size()) return complete ? 1 : 0;
    if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) return 1;
  }
  const std::string byte = Utf8ToCp437(bytes.substr(0, length), '\0');
  key = byte.size() == 1 && byte[0] != '\0' ? byte : keys::kUnwritable;
  return length;
}

}  // namespace

int LetterScanCode(char32_t letter) {
  if (letter >= 'a' && letter <= 'z') return kLetterScan[letter - 'a'];
  if (letter >= 'A' && letter <= 'Z') return kLetterScan[letter - 'A'];
  return 0;
}

std::string DecodeCursesKey(bool function_key, std::uint32_t code, bool after_escape) {
  if (function_key) {
    switch (static_cast<int>(code)) {
      case curses_key::kUp: return keys::kUp;
      case curses_key::kDown: return keys::kDown;
      case curses_key::kLeft: return keys::kLeft;
      case curses_key::kRight: return keys::kRight;
      case curses_key::kHome: return Extended(kScanHome);
      case curses_key::kEnd: return Extended(kScanEnd);
      case curses_key::kPageUp: return Extended(kScanPageUp);
      case curses_key::kPageDown: return Extended(kScanPageDown);
      case curses_key::kInsert: return Extended(kScanInsert);
      case curses_key::kDelete: return Extended(kScanDelete);
      case curses_key::kBackspace: return keys::kBackspace;
      case curses_key::kEnter: return keys::kEnter;
      default: break;
    }
    // Compared before the subtraction, so that no code can overflow it.
    if (code <= curses_key::kF0 || code > curses_key::kF0 + 10) return {};
    return FunctionKey(static_cast<int>(code) - curses_key::kF0);
  }
  if (code == 27) return keys::kEsc;
  if (after_escape) return Alt(code);
  return Character(code);
}

std::size_t DecodeTerminalBytes(std::string_view bytes, bool complete, std::string& key) {
  key.clear();
  if (bytes.empty()) return 0;
  const auto first = static_cast<unsigned char>(bytes[0]);
  if (first == 27) return DecodeEscape(bytes, complete, key);
  if (first >= 0x80) return DecodeUtf8Key(bytes, complete, key);
  key = Character(first);
  return 1;
}

}  // namespace host
