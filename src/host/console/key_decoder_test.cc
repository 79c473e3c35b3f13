// Tests of the key decoding: curses codes and raw terminal bytes into the PC's key texts.
#include "host/console/key_decoder.h"

#include <gtest/gtest.h>

#include "host/keys.h"

namespace host {
namespace {

using keys::Extended;

// Feeds keys to the decoder by its two routes, curses codes and raw terminal bytes, and expects
// the same key texts from both, so that F2 or Alt+C reads alike however it arrived. Two tests walk
// tables of cases; the third derives the letters' scan codes from the keyboard layout. The decoder
// keeps no state between calls, so the cases are independent: an earlier Esc is passed in as
// `after_escape`, and the end of waiting as `complete`.
TEST(KeyDecoderTest, CursesCodes) {
  struct Case {
    const char* name;
    bool function_key;
    // A KEY_ value when `function_key` is set, otherwise a Unicode character. Unsigned like the
    // parameter, so that 0x80000106 can be given: as an int it is so low that subtracting kF0
    // would overflow, hence the range check ahead of that subtraction.
    std::uint32_t code;
    // Turns a letter into its Alt key, but changes neither function keys nor a second Esc, since
    // the decoder settles both before it looks at this flag.
    bool after_escape;
    std::string key;
  } const cases[] = {
      {"up", true, curses_key::kUp, false, keys::kUp},
      {"down", true, curses_key::kDown, false, keys::kDown},
      {"left", true, curses_key::kLeft, false, keys::kLeft},
      {"right", true, curses_key::kRight, false, keys::kRight},
      {"F2", true, curses_key::kF0 + 2, false, keys::kF2},
      {"F1", true, curses_key::kF0 + 1, false, Extended(59)},
      {"F10", true, curses_key::kF0 + 10, false, Extended(68)},
      {"F11 has no code", true, curses_key::kF0 + 11, false, ""},
      {"Home", true, curses_key::kHome, false, Extended(71)},
      {"keypad Enter", true, curses_key::kEnter, false, keys::kEnter},
      {"KEY_BACKSPACE", true, curses_key::kBackspace, false, keys::kBackspace},
      {"resize is no key", true, curses_key::kResize, false, ""},
      {"a code far past the function keys", true, 0x80000106, false, ""},
      {"a code just below F1", true, curses_key::kF0, false, ""},
      {"Enter as CR", false, '\r', false, keys::kEnter},
      {"Enter as LF", false, '\n', false, keys::kEnter},
      {"DEL is Backspace", false, 127, false, keys::kBackspace},
      {"Ctrl-H is Backspace", false, 8, false, keys::kBackspace},
      {"Esc", false, 27, false, keys::kEsc},
      {"letter", false, 'c', false, "c"},
      {"Latin small e acute", false, 0xE9, false, "\x82"},
      {"shade", false, 0x2591, false, "\xB0"},
      {"no cp437 glyph", false, 0x4E2D, false, keys::kUnwritable},
      {"NUL is no key", false, 0, false, ""},
      {"Alt+A", false, 'a', true, keys::kAltA},
      {"Alt+C", false, 'c', true, keys::kAltC},
      {"Alt+N upper case", false, 'N', true, keys::kAltN},
      {"Alt+T", false, 't', true, keys::kAltT},
      {"Alt+V", false, 'v', true, keys::kAltV},
      {"Alt+digit has no code", false, '1', true, ""},
      {"Esc Esc", false, 27, true, keys::kEsc},
      {"Esc then arrow", true, curses_key::kUp, true, keys::kUp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeCursesKey(c.function_key, c.code, c.after_escape), c.key);
  }
}

// Computes the expected codes by a second route, so a slip in the decoder's alphabetical table
// shows up. Codes run on without gaps along each row of letters: E is at index 2 of the top row,
// so 16 + 2 = 18.
TEST(KeyDecoderTest, EveryLetterHasItsScanCode) {
  const std::string qwerty[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  const int first[] = {16, 30, 44};
  for (int row = 0; row < 3; ++row) {
    for (std::size_t i = 0; i < qwerty[row].size(); ++i) {
      const char letter = qwerty[row][i];
      SCOPED_TRACE(letter);
      EXPECT_EQ(LetterScanCode(static_cast<char32_t>(letter)), first[row] + static_cast<int>(i));
      EXPECT_EQ(LetterScanCode(static_cast<char32_t>(letter - 'A' + 'a')),
                first[row] + static_cast<int>(i));
    }
  }
  // '@' comes right before 'A', so a lower bound off by one would index the table at -1.
  EXPECT_EQ(LetterScanCode('@'), 0);
}

TEST(KeyDecoderTest, TerminalBytes) {
  struct Case {
    const char* name;
    // Alt+C is split into two literals below because c is a hex digit and would otherwise be read
    // as part of the \x1b escape.
    std::string bytes;
    // False while more bytes may come, true once the wait is over. The same ESC O takes 0 bytes
    // when false and becomes Alt+O, 2 bytes, when true.
    bool complete;
    // Less than the input's length when the rest belongs to the next key: "dD" uses 1.
    std::size_t used;
    std::string key;
  } const cases[] = {
      {"arrow up", "\x1b[A", false, 3, keys::kUp},
      {"arrow down, application mode", "\x1bOB", false, 3, keys::kDown},
      {"arrow right with a modifier", "\x1b[1;3C", false, 6, keys::kRight},
      {"arrow left then more", "\x1b[Dx", false, 3, keys::kLeft},
      {"F2, xterm", "\x1bOQ", false, 3, keys::kF2},
      {"F2, VT220", "\x1b[12~", false, 5, keys::kF2},
      {"F2, Linux console", "\x1b[[B", false, 4, keys::kF2},
      {"F1 is not F2", "\x1bOP", false, 3, Extended(59)},
      {"F5", "\x1b[15~", false, 5, Extended(63)},
      {"Delete", "\x1b[3~", false, 4, Extended(83)},
      {"unknown sequence", "\x1b[99~", false, 5, ""},
      {"number past any key, not read as F2", "\x1b[4294967308~", false, 13, ""},
      {"number past every integer", "\x1b[99999999999999999999~", false, 23, ""},
      {"lone Esc waits", "\x1b", false, 0, ""},
      {"lone Esc after the wait", "\x1b", true, 1, keys::kEsc},
      {"half a sequence waits", "\x1b[1", false, 0, ""},
      {"half a sequence after the wait", "\x1b[1", true, 3, ""},
      {"Alt+C",
       "\x1b"
       "c",
       false, 2, keys::kAltC},
      {"Alt+V upper case", "\x1bV", false, 2, keys::kAltV},
      {"Esc O waits for its third byte", "\x1bO", false, 0, ""},
      {"Alt+O after the wait", "\x1bO", true, 2, Extended(24)},
      {"Esc Esc", "\x1b\x1b", false, 1, keys::kEsc},
      {"Enter", "\r", false, 1, keys::kEnter},
      {"Enter as LF", "\n", false, 1, keys::kEnter},
      {"Backspace as DEL", "\x7f", false, 1, keys::kBackspace},
      {"letter", "dD", false, 1, "d"},
      {"UTF-8 e acute", "\xC3\xA9", false, 2, "\x82"},
      {"UTF-8 cut short waits", "\xE2\x96", false, 0, ""},
      {"UTF-8 cut short after the wait", "\xE2\x96", true, 1, ""},
      {"UTF-8 without a glyph", "\xE4\xB8\xAD", false, 3, keys::kUnwritable},
      {"stray continuation byte", "\x80", false, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A value no case expects, so a path that returns without clearing `key` fails, even one that
    // takes 0 bytes.
    std::string key = "unset";
    EXPECT_EQ(DecodeTerminalBytes(c.bytes, c.complete, key), c.used);
    EXPECT_EQ(key, c.key);
  }
}

}  // namespace
}  // namespace host
