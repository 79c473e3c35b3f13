// The JSON form: one object whose names scripts rely on.
#include <string>

#include "compare/forms.h"
#include "compare/units.h"
#include "host/utf8.h"

namespace compare {
namespace {

// A JSON string holding the text exactly. A byte that is not UTF-8 (a Linux name may hold
// any) becomes the lone surrogate U+DC80 + byte, as Python's "surrogateescape" writes it, so
// that os.fsencode(json.loads(...)) gives the bytes back.
std::string Quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto escaped = [](std::string& out, unsigned code) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 15];
  };
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    const long c = host::DecodeUtf8(text, i);
    if (c < 0) {
      escaped(out, 0xDC00u | static_cast<unsigned char>(text[at]));
    } else if (c == '"' || c == '\\') {
      (out += '\\') += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      escaped(out, static_cast<unsigned>(c));
    } else {
      out.append(text.substr(at, i - at));
    }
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
           ", \"percent_wasted\": " + Tenths(tenths) +
           ", \"short_files\": " + std::to_string(row.short_files) +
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
