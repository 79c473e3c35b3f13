// UTF-8, the host's text: reading one character of it, checking it, and writing one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

/// The code point of the UTF-8 sequence at text[i], i moved past it; -1, with i moved one
/// byte on, where the bytes there are not UTF-8 (overlong forms, surrogates and code points
/// past U+10FFFF included).
long DecodeUtf8(std::string_view text, std::size_t& i);
/// Appends a code point as UTF-8.
void AppendUtf8(std::string& out, char32_t code_point);
/// Whether every byte of the text belongs to a UTF-8 sequence.
bool IsUtf8(std::string_view text);

}  // namespace host
