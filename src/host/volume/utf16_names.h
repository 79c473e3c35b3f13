// Names as FAT's long-name entries and exFAT's name entries store them: UTF-16 code units.
#pragma once

#include <string>

namespace host {

/// The name up to its first 0 (or its end) as UTF-8; a surrogate without its partner
/// becomes "_".
std::string Utf16ToUtf8(const std::u16string& text);

}  // namespace host
