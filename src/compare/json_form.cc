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
    // Decoding moves i past what it read, and the loop relies on that to end, for bytes that do
    // not decode as well.
    const long c = host::DecodeUtf8(text, i);
    if (c < 0) {
      escaped(out, 0xDC00u | static_cast<unsigned char>(text[at]));
    } else if (c == '"' || c == '\\') {
      (out += '\\') += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      escaped(out, static_cast<unsigned>(c));
    } else {
      // Copies the original bytes, so characters beyond ASCII stay as UTF-8 and are not escaped.
      out.append(text.substr(at, i - at));
    }
  }
  return out + "\"";
}

// A value that is present but zero prints as 0; null means only that there is none.
template <typename Number>
std::string OrNull(const std::optional<Number>& value) {
  return value ? std::to_string(*value) : "null";
}

// `more` goes in before the closing brace and has to begin with its own comma. Where there is no
// choice it is dropped and the whole object is null.
std::string ChoiceObject(const std::optional<Choice>& choice, const std::string& more = "") {
  if (!choice) return "null";
  return "{\"cluster\": " + std::to_string(choice->cluster) + ", \"fs\": \"" +
         std::string(KeyOf(choice->fs)) + "\"" + more + "}";
}

// Single paths come first, then pairs as arrays of two: ["x", ["a", "A"]]. A length above 1 means
// something already follows the opening bracket, so the comma is right even when there are no
// single paths.
std::string Examples(const WhyNot& why) {
  std::string out = "[";
  for (const std::string& path : why.examples) out += (out.size() > 1 ? ", " : "") + Quoted(path);
  for (const auto& [first, other] : why.pairs) {
    out += (out.size() > 1 ? ", [" : "[") + Quoted(first) + ", " + Quoted(other) + "]";
  }
  return out + "]";
}

// The same count is written under a name that depends on the reason: missing bytes for room, and
// otherwise a number that comes with a limit for root entries or with examples for the rest.
std::string WhyNotObject(const WhyNot& why) {
  std::string out = "{\"reason\": \"" + std::string(KeyOf(why.lack)) + "\", ";
  switch (why.lack) {
    case Lack::kRoom: return out + "\"short_bytes\": " + std::to_string(why.count) + "}";
    case Lack::kRootEntries:
      return out + "\"count\": " + std::to_string(why.count) +
             ", \"limit\": " + std::to_string(why.limit) + "}";
    default: break;
  }
  return out + "\"count\": " + std::to_string(why.count) + ", \"examples\": " + Examples(why) + "}";
}

// Null stands for a format that cannot take the cluster size. Otherwise free_bytes appears only if
// everything fits and short_bytes only above 0, so a reader must expect either to be absent;
// why_not is there even when empty.
std::string FitObject(const std::optional<Fit>& fit) {
  if (!fit) return "null";
  std::string out = "{\"clusters\": " + std::to_string(fit->clusters) +
                    ", \"overhead_bytes\": " + std::to_string(fit->overhead_bytes) +
                    ", \"folder_bytes\": " + std::to_string(fit->folder_bytes) +
                    ", \"edge\": " + (fit->edge ? "true" : "false") +
                    ", \"fits\": " + (fit->fits ? "true" : "false");
  if (fit->fits) out += ", \"free_bytes\": " + std::to_string(fit->free_bytes);
  if (fit->short_bytes > 0) out += ", \"short_bytes\": " + std::to_string(fit->short_bytes);
  out += ", \"why_not\": [";
  for (std::size_t i = 0; i < fit->why_not.size(); ++i) {
    out += (i == 0 ? "" : ", ") + WhyNotObject(fit->why_not[i]);
  }
  return out + "]}";
}

// The formats' keys stand beside the fixed names in one object, so a format's key must not equal
// one of them. The percentage is written without quotes and has to be a valid JSON number.
std::string SizeObject(const SizeRow& row) {
  std::string out = "{\"cluster\": " + std::to_string(row.cluster) +
                    ", \"allocated\": " + std::to_string(row.allocated) +
                    ", \"wasted\": " + std::to_string(row.wasted) +
                    ", \"percent_wasted\": " + Tenths(row.PercentTenths()) +
                    ", \"short_files\": " + std::to_string(row.short_files) +
                    ", \"long_files\": " + std::to_string(row.long_files) +
                    ", \"nt_only\": " + (row.nt_only ? "true" : "false");
  for (const auto& [fs, fit] : row.fits) {
    out += ", \"" + std::string(KeyOf(fs)) + "\": " + FitObject(fit);
  }
  return out + "}";
}

}  // namespace

// Builds the text by hand in a fixed order. Free text such as paths, folders and commands must go
// through Quoted, while keys and numbers are joined in as they are.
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
  out += "}, \"dos_default_cluster\": " + OrNull(c.dos_default_cluster) + ",\n";
  out += " \"margin_percent\": " + MarginFigure(r.margin_percent) +
         ", \"most_free\": " + ChoiceObject(c.picks.most_free) +
         ", \"usual\": " + ChoiceObject(c.picks.usual) + ",\n";
  // The command is passed as the extra member, so it disappears along with the object when nothing
  // is suggested.
  out += " \"suggested\": " +
         ChoiceObject(c.picks.suggested, ", \"mkfs\": " + Quoted(c.picks.format_command)) + ",\n";
  // What would be suggested once the names that keep every size from the files are changed.
  const Picks renamed = c.once_renamed.value_or(Picks{});
  // Without a second set of picks the default one is used, which holds no suggestion and prints
  // null.
  out += " \"suggested_once_renamed\": " +
         ChoiceObject(renamed.suggested, ", \"mkfs\": " + Quoted(renamed.format_command)) + ",\n";
  out += " \"cannot_hold\": {";
  for (const auto& [fs, lacks] : c.cannot_hold) {
    // The text ends with an opening brace only before the first format, since a finished entry
    // ends with a bracket; that decides the comma.
    out += (out.ends_with("{") ? "\"" : ", \"") + std::string(KeyOf(fs)) + "\": [";
    for (std::size_t i = 0; i < lacks.size(); ++i) {
      out += (i == 0 ? "" : ", ") + WhyNotObject(lacks[i]);
    }
    out += "]";
  }
  out += "},\n";
  out += " \"folders_left_out\": " + std::to_string(c.folders_left_out) + ",\n \"sizes\": [";
  for (std::size_t i = 0; i < c.sizes.size(); ++i) {
    // Puts each size on a line of its own; with no sizes the array closes at once as [].
    out += (i == 0 ? "\n  " : ",\n  ") + SizeObject(c.sizes[i]);
  }
  out += "],\n \"top_cluster\": " + OrNull(c.top_cluster) + ",\n \"top\": [";
  for (std::size_t i = 0; i < c.top.size(); ++i) {
    // The std::string is needed because two plain literals cannot be joined with +.
    out += (i == 0 ? "" : ", ") + std::string("{\"folder\": ") + Quoted(c.top[i].folder) +
           ", \"files\": " + std::to_string(c.top[i].files) +
           ", \"wasted\": " + std::to_string(c.top[i].wasted) + "}";
  }
  return out + "]}\n";
}

}  // namespace compare
