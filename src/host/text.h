// Text rules shared by the host layer and the program: blank trimming, case and affixes. Case
// comes from fixed tables, never from the user's locale: all text inside is code page 437.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace host {

/// Trimming removes spaces (code 32) only, never tabs.
inline std::string_view TrimLeft(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

inline std::string_view TrimRight(std::string_view text) {
  const auto last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

inline std::string_view Trim(std::string_view text) {
  return TrimRight(TrimLeft(text));
}

/// Removes spaces and tabs, as a command line's words are separated.
inline std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

namespace case_tables {

using Table = std::array<char, 256>;

constexpr Table Identity() {
  Table table{};
  for (int i = 0; i < 256; ++i) table[static_cast<std::size_t>(i)] = static_cast<char>(i);
  return table;
}

constexpr Table UpperAscii() {
  Table table = Identity();
  for (char c = 'a'; c <= 'z'; ++c) {
    table[static_cast<unsigned char>(c)] = static_cast<char>(c - 'a' + 'A');
  }
  return table;
}

constexpr Table LowerAscii() {
  Table table = Identity();
  for (char c = 'A'; c <= 'Z'; ++c) {
    table[static_cast<unsigned char>(c)] = static_cast<char>(c - 'A' + 'a');
  }
  return table;
}

/// a-z, and the accented small letters of code page 437 that have capitals there.
constexpr Table UpperCp437() {
  Table table = UpperAscii();
  constexpr unsigned char kPairs[][2] = {
      {0x81, 0x9A},  // u with diaeresis
      {0x82, 0x90},  // e acute
      {0x84, 0x8E},  // a with diaeresis
      {0x86, 0x8F},  // a with ring
      {0x87, 0x80},  // c cedilla
      {0x91, 0x92},  // ae
      {0x94, 0x99},  // o with diaeresis
      {0xA4, 0xA5},  // n with tilde
  };
  for (const auto& pair : kPairs) table[pair[0]] = static_cast<char>(pair[1]);
  return table;
}

inline constexpr Table kUpperAscii = UpperAscii();
inline constexpr Table kLowerAscii = LowerAscii();
inline constexpr Table kUpperCp437 = UpperCp437();

}  // namespace case_tables

/// Only the letters a to z change.
inline char UpperAscii(char c) {
  return case_tables::kUpperAscii[static_cast<unsigned char>(c)];
}
/// Only the letters A to Z change.
inline char LowerAscii(char c) {
  return case_tables::kLowerAscii[static_cast<unsigned char>(c)];
}
/// A DOS path component upper-cased as short names are: a-z and the accented letters of code
/// page 437 that have capitals.
inline char UpperCp437(char c) {
  return case_tables::kUpperCp437[static_cast<unsigned char>(c)];
}

/// The characters beside letters and digits that a short name may hold.
constexpr bool IsShortNameSpecial(char c) {
  return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

inline bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

/// a to z upper-cased, nothing else.
inline std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperAscii(c);
  return upper;
}

/// Upper-cased as short names are (UpperCp437).
inline std::string UpperCaseCp437(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperCp437(c);
  return upper;
}

/// A to Z lower-cased, nothing else.
inline std::string LowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = LowerAscii(c);
  return lower;
}

inline bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

inline bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace host
