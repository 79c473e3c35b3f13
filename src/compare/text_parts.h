// The pieces of the text form and the cells they are made of: figures as the style writes
// them, text padded and wrapped by the columns it takes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "compare/forms.h"

namespace compare::text {

std::string Figure(std::uint64_t bytes, const TextStyle& style);
/// A figure in a sentence: exact counts say what they count ("4,096 bytes").
std::string Amount(std::uint64_t bytes, const TextStyle& style);
/// "1 file", "5,826 files".
std::string Plural(std::uint64_t count, std::string_view one, std::string_view many);
/// "FAT16", "FAT16 and FAT32", "FAT12, FAT16 and FAT32".
std::string Listed(const std::vector<std::string>& names);

/// The columns a text takes in a terminal: one per character, two for an East Asian wide
/// one.
std::size_t Columns(std::string_view text);
std::string Right(const std::string& text, std::size_t width);
std::string Left(const std::string& text, std::size_t width);
/// A blank the text is never broken at (a name shown never holds it: it is a control
/// character, which ShownName escapes).
inline constexpr char kUnbroken = '\x1F';
/// The text in lines of at most `width` columns, broken at blanks, each line after the first
/// starting with `indent` blanks; "%" and a unit stay with their figure.
std::string Wrapped(const std::string& text, std::size_t width, std::size_t indent = 0);

/// The table: a row per cluster size, a line per format that can be made at it.
std::string SizeTable(const Comparison& c, const TextStyle& style);
/// Why a format holds the files at no size, whatever the volume, with the paths.
std::string CannotHoldNotes(const Comparison& c, const TextStyle& style);
/// The suggestion and the command that formats so, or why there is none.
std::string Advice(const Comparison& c, const TextStyle& style);
/// What a reason is called where a free figure would stand ("short 9.04 GiB").
std::string ShortReason(const WhyNot& why, const TextStyle& style);

}  // namespace compare::text
