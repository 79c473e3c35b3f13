// The JSON form: one object whose names scripts rely on.
#include <string>

#include "compare/forms.h"

namespace compare {
namespace {

// The length of the valid UTF-8 sequence at `at`, 0 when none starts there.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  unsigned least = 0;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    least = 0x10000;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  unsigned code = lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(at + i) & 0x3Fu);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// A JSON string; bytes that are not UTF-8 become U+FFFD.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const char ch = text[i];
    const std::size_t length = Utf8Length(text, i);
    if (length == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) {
      static constexpr char kHex[] = "0123456789abcdef";
      const auto byte = static_cast<unsigned char>(ch);
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out + "\"";
}

template <typename Number>
std::string OrNull(const std::optional<Number>& value) {
  return value ? std::to_string(*value) : "null";
}

}  // namespace

std::string JsonForm(const Comparison& c) {
  const Request& r = c.request;
  std::string out = "{\"target\": " + Quoted(r.target) + ", \"read_as\": \"" +
                    std::string(KeyOf(r.read_as)) + "\",\n";
  out += " \"volume_bytes\": " + OrNull(r.volume_bytes) +
         ", \"files\": " + std::to_string(c.files) +
         ", \"file_bytes\": " + std::to_string(c.file_bytes) +
         ", \"folders\": " + std::to_string(c.folders) + ",\n";
  out += " \"actual_cluster\": " + OrNull(r.actual_cluster) +
         ", \"actual_fs\": " + (r.actual_fs ? Quoted(KeyOf(*r.actual_fs)) : "null") + ",\n";
  out += " \"default_cluster\": {";
  bool first = true;
  for (const auto& [fs, size] : c.default_cluster) {
    out += (first ? "\"" : ", \"") + std::string(KeyOf(fs)) + "\": " + OrNull(size);
    first = false;
  }
  out += "},\n \"most_free\": ";
  out += c.most_free ? "{\"cluster\": " + std::to_string(c.most_free->cluster) + ", \"fs\": \"" +
                           std::string(KeyOf(c.most_free->fs)) + "\"}"
                     : "null";
  out += ",\n \"folders_left_out\": " + std::to_string(c.folders_left_out) + ",\n \"sizes\": [";
  for (std::size_t i = 0; i < c.sizes.size(); ++i) {
    const SizeRow& row = c.sizes[i];
    const std::uint64_t tenths = row.PercentTenths();
    out += i == 0 ? "\n  " : ",\n  ";
    out += "{\"cluster\": " + std::to_string(row.cluster) +
           ", \"allocated\": " + std::to_string(row.allocated) +
           ", \"wasted\": " + std::to_string(row.wasted) +
           ", \"percent_wasted\": " + std::to_string(tenths / 10) + "." +
           std::to_string(tenths % 10) + ", \"short_files\": " + std::to_string(row.short_files) +
           ", \"long_files\": " + std::to_string(row.long_files) +
           ", \"nt_only\": " + (row.nt_only ? "true" : "false");
    for (const auto& [fs, fit] : row.fits) {
      out += ", \"" + std::string(KeyOf(fs)) + "\": ";
      out += fit ? "{\"clusters\": " + std::to_string(fit->clusters) +
                       ", \"overhead_bytes\": " + std::to_string(fit->overhead_bytes) +
                       ", \"free_bytes\": " + std::to_string(fit->free_bytes) +
                       ", \"edge\": " + (fit->edge ? "true" : "false") + "}"
                 : "null";
    }
    out += "}";
  }
  out += "],\n \"top_cluster\": " + OrNull(c.top_cluster) + ",\n \"top\": [";
  for (std::size_t i = 0; i < c.top.size(); ++i) {
    out += (i == 0 ? "" : ", ") + std::string("{\"folder\": ") + Quoted(c.top[i].folder) +
           ", \"files\": " + std::to_string(c.top[i].files) +
           ", \"wasted\": " + std::to_string(c.top[i].wasted) + "}";
  }
  return out + "]}\n";
}

}  // namespace compare
