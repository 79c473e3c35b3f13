// Code page 437, the character set of all text inside the program, and its translation to
// and from the host's UTF-8 at the seam.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "host/utf8.h"  // the UTF-8 the translations read and write

namespace host {

/// The glyph the PC shows for a byte (0 shows as a blank, 1-31 and 127 as their symbols).
char32_t Cp437ToUnicode(unsigned char byte);
/// The byte that shows a code point, or -1 when code page 437 has none.
int UnicodeToCp437(char32_t code_point);
/// Text for a UTF-8 stream: bytes below 128 stay as they are, the rest become their glyphs.
std::string Cp437ToUtf8(std::string_view text);
/// Text in code page 437 as UTF-8 for a terminal or a file, every byte its glyph: control
/// characters too, so no text can turn into a control sequence on the way.
std::string GlyphsToUtf8(std::string_view text);
/// Appends the UTF-8 of one byte's glyph (printable ASCII as itself).
void AppendGlyph(std::string& out, unsigned char byte);
/// UTF-8 text in code page 437; characters it cannot show and invalid bytes become stand_in.
std::string Utf8ToCp437(std::string_view text, char stand_in = '?');
/// As Utf8ToCp437, appended to out, so a caller that converts many texts reuses one buffer.
void AppendUtf8AsCp437(std::string& out, std::string_view text, char stand_in = '?');
/// A place in UTF-8 text that code page 437 cannot write: a character it has no byte for, or a
/// byte that is not UTF-8 (`code_point` -1).
struct Unwritable {
  std::size_t offset = 0;
  long code_point = -1;
};
/// The first such place in the text, if any.
std::optional<Unwritable> FirstUnwritable(std::string_view text);
/// A host file name as DOS may show it: like Utf8ToCp437, and control characters (below 32,
/// and 127) become stand_in too, so a name can never break the layout of a line.
std::string HostNameToCp437(std::string_view name, char stand_in = '_');
/// As HostNameToCp437, appended to out.
void AppendHostNameAsCp437(std::string& out, std::string_view name, char stand_in = '_');
/// The UTF-16 code units a UTF-8 name takes as FAT's long names and exFAT store it: two for a
/// character beyond U+FFFF, one for any other and for each byte that is not UTF-8.
std::size_t Utf16Units(std::string_view utf8);
/// A host value (an environment variable, a host path) fit for a one-line UTF-8 message:
/// control characters (C0, DEL, C1) and invalid UTF-8 become "?", and a value longer than
/// `limit` characters keeps its first limit - 3 and ends in "...".
std::string PrintableValue(std::string_view utf8, std::size_t limit = 160);

}  // namespace host
