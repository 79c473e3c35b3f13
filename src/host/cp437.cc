// Code page 437: the glyph of every byte, and the way back from Unicode.
#include "host/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace host {
namespace {

// Bytes 1-31 and 127 show as the glyphs the PC's character set draws for them.
constexpr std::array<char32_t, 256> kGlyphs = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The glyph table turned round: pairs of code point and byte, sorted by code point so that a
// lookup can search by halves.
struct Reverse {
  std::array<std::pair<char32_t, unsigned char>, 256> pairs;
  Reverse() {
    for (std::size_t i = 0; i < 256; ++i) pairs[i] = {kGlyphs[i], static_cast<unsigned char>(i)};
    std::sort(pairs.begin(), pairs.end());
  }
};

// Built on the first call and shared by every later one; the language runs the initialisation once
// even when threads race to it.
const Reverse& ReverseTable() {
  static const Reverse table;
  return table;
}

}  // namespace

// The table holds 0 for byte 0, not a space, so the blank is put in here. The reverse lookup
// therefore still gives byte 32 for a space and byte 0 for U+0000.
char32_t Cp437ToUnicode(unsigned char byte) {
  return byte == 0 ? U' ' : kGlyphs[byte];
}

// U+00E9 finds its pair and gives 0x82. Control codes from U+0001 to U+001F and U+007F give -1,
// because the table lists those bytes under their symbols; callers that want them kept must deal
// with code points below 0x80 first.
int UnicodeToCp437(char32_t code_point) {
  const auto& pairs = ReverseTable().pairs;
  // Pairs compare by code point, then byte, so a probe with byte 0 sorts no later than the pair it
  // looks for.
  auto it = std::lower_bound(pairs.begin(), pairs.end(),
                             std::pair<char32_t, unsigned char>{code_point, 0});
  // The search stops at the first pair not below the probe, which may belong to a larger code
  // point, or at the end for one beyond the whole table.
  if (it == pairs.end() || it->first != code_point) return -1;
  return it->second;
}

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Plain char may be signed; without the cast a byte such as 0x82 could turn negative and index
    // outside the table.
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x80)
      out += ch;  // text meant for a stream keeps its control characters
    else
      AppendUtf8(out, kGlyphs[byte]);
  }
  return out;
}

void AppendGlyph(std::string& out, unsigned char byte) {
  // Byte 0x7F has to take the other branch to become U+2302. Likewise 0x1B leaves as U+2190, not
  // as an escape.
  if (byte >= 0x20 && byte < 0x7F) {
    out += static_cast<char>(byte);
  } else {
    AppendUtf8(out, Cp437ToUnicode(byte));
  }
}

std::string GlyphsToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) AppendGlyph(out, static_cast<unsigned char>(ch));
  return out;
}

void AppendUtf8AsCp437(std::string& out, std::string_view text, char stand_in) {
  // The loop has no step of its own: DecodeUtf8 moves i past what it read.
  for (std::size_t i = 0; i < text.size();) {
    const long c = DecodeUtf8(text, i);
    if (c >= 0 && c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    // A negative result must be caught before the cast, which would make it a huge code point. A
    // symbol can yield a byte below 32: U+2665 becomes 3.
    const int byte = c < 0 ? -1 : UnicodeToCp437(static_cast<char32_t>(c));
    out += byte < 0 ? stand_in : static_cast<char>(byte);
  }
}

std::optional<Unwritable> FirstUnwritable(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    // Decoding moves i on, so the offset to report is saved first.
    const std::size_t start = i;
    const long c = DecodeUtf8(text, i);
    if (c < 0 || (c >= 0x80 && UnicodeToCp437(static_cast<char32_t>(c)) < 0)) {
      return Unwritable{start, c};
    }
  }
  return std::nullopt;
}

std::string Utf8ToCp437(std::string_view text, char stand_in) {
  std::string out;
  out.reserve(text.size());
  AppendUtf8AsCp437(out, text, stand_in);
  return out;
}

void AppendHostNameAsCp437(std::string& out, std::string_view name, char stand_in) {
  const std::size_t start = out.size();
  AppendUtf8AsCp437(out, name, stand_in);
  // The converted bytes are checked, not the name, since U+2665 turns into control byte 3 only by
  // conversion. Starting at the old end leaves the caller's earlier text alone.
  for (std::size_t i = start; i < out.size(); ++i) {
    const auto byte = static_cast<unsigned char>(out[i]);
    if (byte < 0x20 || byte == 0x7F) out[i] = stand_in;
  }
}

std::string HostNameToCp437(std::string_view name, char stand_in) {
  std::string out;
  out.reserve(name.size());
  AppendHostNameAsCp437(out, name, stand_in);
  return out;
}

}  // namespace host

namespace host {

std::size_t Utf16Units(std::string_view utf8) {
  std::size_t units = 0;
  // Each step counts one unit, and a code point above U+FFFF adds the second inside the loop. An
  // invalid byte decodes to a negative value and stays at one.
  for (std::size_t i = 0; i < utf8.size(); ++units) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80)
      ++i;
    else if (DecodeUtf8(utf8, i) > 0xFFFF)
      ++units;
  }
  return units;
}

std::string PrintableValue(std::string_view utf8, std::size_t limit) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < utf8.size(); ++characters) DecodeUtf8(utf8, i);
  // With limit 160, a value of 200 characters keeps 157 and gains three dots. The inner min stops
  // the unsigned subtraction from wrapping when the limit is under 3.
  const std::size_t kept =
      characters <= limit ? characters : limit - std::min<std::size_t>(limit, 3);
  std::string shown;
  std::size_t i = 0;
  for (std::size_t n = 0; n < kept; ++n) {
    const long c = DecodeUtf8(utf8, i);
    // Invalid input decodes to a negative value, so the first comparison catches it along with the
    // C0 controls.
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
      shown += '?';
    } else {
      AppendUtf8(shown, static_cast<char32_t>(c));
    }
  }
  if (kept < characters) shown += "...";
  return shown;
}

}  // namespace host
