// Keys as the program reads them (host/keys.h): decoded from what curses reports, and from the
// raw bytes a terminal sends when the console is the plain stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

/// The key codes of ncurses that the decoder knows (its KEY_ values; the curses renderer
/// checks at compile time that they agree).
namespace curses_key {
inline constexpr int kDown = 0402;
inline constexpr int kUp = 0403;
inline constexpr int kLeft = 0404;
inline constexpr int kRight = 0405;
inline constexpr int kHome = 0406;
inline constexpr int kBackspace = 0407;
inline constexpr int kF0 = 0410;  // function key n is kF0 + n
inline constexpr int kDelete = 0512;
inline constexpr int kInsert = 0513;
inline constexpr int kPageDown = 0522;
inline constexpr int kPageUp = 0523;
inline constexpr int kEnter = 0527;
inline constexpr int kEnd = 0550;
inline constexpr int kResize = 0632;
}  // namespace curses_key

/// The PC scan code of a letter's key (either case), as Alt with the letter reports it; 0 for
/// anything else.
int LetterScanCode(char32_t letter);

/// The key text for one result of curses' wide key read: `function_key` when it said
/// KEY_CODE_YES, `after_escape` when an Esc came right before (Esc and a letter is Alt with
/// the letter). Empty for keys the program has no code for.
std::string DecodeCursesKey(bool function_key, std::uint32_t code, bool after_escape);

/// Decodes the first key in raw terminal bytes into `key` (empty for an unknown sequence) and
/// returns how many bytes it took. Returns 0 when the bytes are only the start of a longer
/// sequence: read more, or call again with `complete` once nothing more comes (a lone Esc is
/// then Esc). With `complete` at least one byte is taken.
std::size_t DecodeTerminalBytes(std::string_view bytes, bool complete, std::string& key);

}  // namespace host
