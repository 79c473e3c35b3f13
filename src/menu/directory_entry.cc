// The directory entry of the target choice: the typed path with its character rules, and the
// normal form the listing is taken of.
#include "menu/directory_entry.h"

#include "host/keys.h"
#include "host/text.h"
#include "menu/frame.h"
#include "run/errors.h"

namespace menu {
namespace {

constexpr int kWidth = 30;

bool Plain(char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return std::string_view("_^$~!#%&-{}()@'`").find(c) != std::string_view::npos;
}

/// Whether a typed character joins the text; sets `quotetarget` for the characters that need
/// quotes on the listing command.
bool Accepts(run::RunSettings& s, const std::string& text, char c) {
  if (Plain(c)) return true;
  if (c == '+' || c == '[' || c == ']') return s.windows9x;
  if (c == ',' || c == ';' || c == '=' || c == ' ') {
    if (s.windows9x) s.quotetarget = true;
    return s.windows9x;
  }
  if (c == ':') return text.size() == 1;
  if (c == '\\') return !host::EndsWith(text, "\\");
  if (c == '.') return !text.empty() && !host::EndsWith(text, ".");
  return false;
}

void Cancel(run::Run& run) {
  run.settings.definedir = false;
  TextColors(run);
  BlankRow(run, 16);
  BlankRow(run, 18);
}

void ShowText(run::Run& run, const std::string& text) {
  host::Console& console = run.host.console();
  const std::size_t shown = text.size() > kWidth ? text.size() - kWidth : 0;
  PrintAt(run, 15, kTargetColumn, std::string_view(text).substr(shown));
  console.SetColors(run.settings.hilitecolor + 16, run.settings.backcolor);
  console.Print("_", false);
  HiliteColors(run);
  console.Print(" ", false);
}

[[noreturn]] void Refuse(run::Run& run) {
  TextColors(run);
  throw run::DosError(run::kTargetRefused);
}

}  // namespace

std::optional<std::string> DirectoryEntry(run::Run& run) {
  run::RunSettings& s = run.settings;
  host::Console& console = run.host.console();
  s.quotetarget = false;
  std::string text;
  while (!console.InKey().empty()) {
  }
  BlankRow(run, 16);
  HiliteColors(run);
  PrintAt(run, 15, kTargetColumn, std::string(kWidth, ' '));
  for (;;) {
    ShowText(run, text);
    const std::string key = console.InKey();
    if (key.empty()) continue;
    if (key == host::keys::kEsc) {
      Cancel(run);
      return std::nullopt;
    }
    if (key == host::keys::kEnter) {
      if (!text.empty()) break;
      Cancel(run);
      console.Beep();
      return std::nullopt;
    }
    if (key == host::keys::kBackspace) {
      if (!text.empty()) text.pop_back();
    } else if (key.size() == 1 && Accepts(s, text, key[0])) {
      text += key;
    } else {
      console.Beep();
    }
  }
  // A text longer than the field is shown by its end, as the accepted path is, so that it
  // never runs past row 15 onto rows nothing clears again.
  PrintAt(run, 15, kTargetColumn, TypedPathShown(text));
  return host::UpperCase(text);
}

void NormaliseTarget(run::Run& run, std::string path) {
  run::RunSettings& s = run.settings;
  if (path.starts_with("A:") || path.starts_with("B:")) {
    throw run::DosError(run::kDriveAorB);
  }
  run.trap = run::Trap::filerr;
  if (path.size() == 1) Refuse(run);
  if (path.size() == 2) {
    if (path[1] != ':') Refuse(run);
    path += '\\';
  } else if (path.size() > 3) {
    if (path[1] != ':') Refuse(run);
    if (path[2] != '\\') path.insert(2, 1, '\\');
    if (path.back() == '\\') path.pop_back();
  }
  run.trap = run::Trap::errtrap;
  s.targetshown = s.target = path;
  s.targetlength = static_cast<int>(path.size());
  TextColors(run);
  PrintAt(run, 15, 5, kSelectLabel);
  PrintAt(run, 15, kTargetColumn, TypedPathShown(path));
}

}  // namespace menu
