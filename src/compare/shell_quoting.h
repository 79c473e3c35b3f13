// Names and paths as a terminal may show them: quoted as GNU ls quotes them for a shell, so
// a control character, a byte that is not UTF-8 or an escape sequence never reaches the
// terminal raw, and what is shown can be typed back.
#pragma once

#include <string>
#include <string_view>

namespace compare {

/// A word for a shell command line: as it is when it holds only letters, digits and
/// _ @ % + = : , . / -, else quoted ('My Card', 'new'$'\n''line', $'\377').
std::string ShellQuoted(std::string_view text);

/// A name in a line of text: as it is unless it holds a control character or a byte that is
/// not UTF-8, then quoted as ShellQuoted quotes.
std::string ShownName(std::string_view name);

}  // namespace compare
