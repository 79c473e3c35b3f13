// DIR's switches and target, read from DIRCMD and the command's arguments.
#include "host/commands/dir_switches.h"

#include <string>

#include "host/text.h"

namespace host {
namespace {

// Reads a DIR command line character by character, once for the preset and once for the arguments,
// both into the same DirArguments, so later switches overwrite earlier ones. Scan cuts the text
// into switches and targets; ApplySwitch upper-cases a switch and hands /A and /O to their own
// parsers. The first error ends the scan, and an error in the preset keeps the arguments from
// being read.
bool IsSeparator(char c) {
  return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '=';
}

unsigned AttributeBit(char letter) {
  switch (letter) {
    case 'D': return kAttributeDirectory;
    case 'H': return kAttributeHidden;
    case 'S': return kAttributeSystem;
    case 'R': return kAttributeReadOnly;
    case 'A': return kAttributeArchive;
    default: return 0;
  }
}

// Works on local masks and stores them only once all letters are accepted, so a refused switch
// changes nothing. ":H-D" gives required 2 and excluded 1; a bare /A gives 0 and 0, which lets
// hidden entries pass too.
bool ParseAttributes(std::string_view letters, DirSwitches& switches) {
  if (!letters.empty() && letters[0] == ':') letters.remove_prefix(1);
  unsigned required = 0;
  unsigned excluded = 0;
  bool negate = false;
  for (char letter : letters) {
    if (letter == '-' && !negate) {
      negate = true;
      continue;
    }
    const unsigned bit = AttributeBit(letter);
    if (bit == 0) return false;
    (negate ? excluded : required) |= bit;
    negate = false;
  }
  // A trailing "-" has no letter to negate.
  if (negate) return false;
  switches.required = required;
  switches.excluded = excluded;
  return true;
}

bool ParseOrder(std::string_view keys, DirSwitches& switches) {
  if (!keys.empty() && keys[0] == ':') keys.remove_prefix(1);
  if (keys.empty()) keys = "GN";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // A "-" is accepted only directly before another key; a doubled or trailing one fails the find
    // below.
    if (keys[i] == '-' && i + 1 < keys.size() && keys[i + 1] != '-') continue;
    if (std::string_view("NESDG").find(keys[i]) == std::string_view::npos) return false;
  }
  switches.order = keys;
  return true;
}

// One switch without its "/", as typed.
bool ApplySwitch(std::string_view typed, DirSwitches& switches) {
  std::string word;
  for (char c : typed) word += UpperAscii(c);
  std::string_view text = word;
  if (text == "?") {
    switches.help = true;
    return true;
  }
  const bool minus = !text.empty() && text[0] == '-';
  if (minus) text.remove_prefix(1);
  if (text.empty()) return false;
  const char letter = text[0];
  const std::string_view rest = text.substr(1);
  // Only the forms without "-" take letters; "/-A" and "/-O" go on to the switch below, and "/-OX"
  // is refused.
  if (letter == 'A' && !minus) return ParseAttributes(rest, switches);
  if (letter == 'O' && !minus) return ParseOrder(rest, switches);
  if (!rest.empty()) return false;
  switch (letter) {
    // Reached only with "-", so it restores the default masks.
    case 'A':
      switches.required = 0;
      switches.excluded = kAttributeHidden | kAttributeSystem;
      return true;
    case 'O': switches.order.clear(); return true;
    case 'S': switches.subdirectories = !minus; return true;
    case 'B': switches.bare = !minus; return true;
    case 'L': switches.lower_case = !minus; return true;
    case 'W':
    case 'P':
    case 'V': return true;
    default: return false;
  }
}

void Scan(std::string_view text, bool preset, bool& target_seen, DirArguments& result) {
  std::size_t i = 0;
  while (i < text.size() && result.errors.empty()) {
    if (IsSeparator(text[i])) {
      ++i;
      continue;
    }
    if (text[i] == '/') {
      std::size_t end = i + 1;
      // A switch also ends at the next "/" or a quote, so "/a/b" is two switches.
      while (end < text.size() && !IsSeparator(text[end]) && text[end] != '/' && text[end] != '"')
        ++end;
      const std::string_view typed = text.substr(i + 1, end - i - 1);
      if (!ApplySwitch(typed, result.switches)) {
        result.errors.push_back("Invalid switch - /" + std::string(typed));
        if (preset) result.errors.emplace_back("(Error occurred in environment variable)");
      }
      i = end;
      continue;
    }
    std::string word;
    bool quoted = false;
    // Quotes toggle and are dropped; between them separators and "/" belong to the word.
    for (; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '"')
        quoted = !quoted;
      else if (!quoted && (IsSeparator(c) || c == '/'))
        break;
      else
        word += c;
    }
    if (preset) continue;  // the preset holds switches only
    if (target_seen) result.errors.push_back("Too many parameters - " + word);
    target_seen = true;
    result.target = std::move(word);
  }
}

}  // namespace

DirArguments ParseDirArguments(std::string_view dircmd, std::string_view arguments) {
  DirArguments result;
  bool target_seen = false;
  Scan(dircmd, true, target_seen, result);
  if (result.errors.empty()) Scan(arguments, false, target_seen, result);
  return result;
}

}  // namespace host
