// Quoting for a shell, as GNU ls's shell-escape style writes it.
#include "compare/shell_quoting.h"

#include "host/utf8.h"

namespace compare {
namespace {

// A code point (-1: a byte that is not UTF-8) a terminal must not be sent raw: C0, DEL, C1.
bool Unprintable(long c) {
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0);
}

void AppendEscape(std::string& out, unsigned char byte) {
  switch (byte) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\v': out += "\\v"; return;
    default: break;
  }
  out += '\\';
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

// Runs of printable characters in '...' (a quote as '\''), runs of the others in $'...'.
std::string Quoted(std::string_view text) {
  if (text.empty()) return "''";
  std::string out;
  enum { kNone, kPlain, kEscaped } open = kNone;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    const long c = host::DecodeUtf8(text, i);
    if (Unprintable(c)) {
      if (open != kEscaped) out += open == kNone ? "$'" : "'$'";
      open = kEscaped;
      for (std::size_t k = at; k < i; ++k) AppendEscape(out, static_cast<unsigned char>(text[k]));
      continue;
    }
    if (open != kPlain) out += open == kNone ? "'" : "''";
    open = kPlain;
    if (c == '\'') {
      out += "'\\''";
    } else {
      out.append(text.substr(at, i - at));
    }
  }
  return out + "'";
}

bool NeedsQuotes(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const long c = host::DecodeUtf8(text, i);
    if (Unprintable(c)) return true;
  }
  return false;
}

}  // namespace

std::string ShellQuoted(std::string_view text) {
  const bool plain = !text.empty() && text.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789_@%+=:,./-") == std::string_view::npos;
  return plain ? std::string(text) : Quoted(text);
}

std::string ShownName(std::string_view name) {
  return NeedsQuotes(name) ? Quoted(name) : std::string(name);
}

}  // namespace compare
