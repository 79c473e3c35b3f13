// The frame shared by the menu screens: the menu lines on rows 14 to 16, their texts, and the
// two colour pairs every screen switches between.
#include "menu/frame.h"

#include "host/console_rows.h"
#include "report/number_format.h"

namespace menu {

// Gives the menu screens their colours, fixed-width field texts and the drawing of rows 14 to 16.
// Callers set a colour pair first, and PrintAt then writes in whatever pair is in force. Nothing
// is erased before a field is rewritten, so the texts are padded to cover what stood there.
// RedrawMenuLines rebuilds the rows from the settings alone, which lets them come back after a
// cleared screen.
void TextColors(run::Run& run) {
  run.host.console().SetColors(run.settings.textcolor, run.settings.backcolor);
}

void HiliteColors(run::Run& run) {
  run.host.console().SetColors(run.settings.hilitecolor, run.settings.backcolor);
}

void PlainColors(run::Run& run) {
  run.host.console().SetColors(7, 0);
}

void PrintAt(run::Run& run, int row, int column, std::string_view text) {
  host::PrintAt(run.host.console(), row, column, text);
}

void BlankRow(run::Run& run, int row, int width) {
  host::BlankRow(run.host.console(), row, width);
}

std::string WaitForKey(host::Console& console) {
  // InKey gives an empty string when no key is waiting, so this polls until one arrives.
  std::string key;
  while (key.empty()) key = console.InKey();
  return key;
}

std::string ModeTag(const run::RunSettings& settings) {
  if (settings.allsubdirs) return "w/subs  ";
  if (settings.nosubdirs) return "w/o subs";
  return std::string(8, ' ');
}

std::string TypedPathShown(std::string_view path) {
  if (path.size() > 32)
    return ".." + std::string(path.substr(path.size() - 30)) + std::string(10, ' ');
  return std::string(path) + " ";
}

std::string ClusterEntry(float size, float actualcluster) {
  std::string entry = report::Picture(report::kClusterSize, size) + " bytes";
  // Without the test for zero, a size of 0 would be marked as actual when none was detected.
  entry += size == actualcluster && actualcluster != 0 ? " (actual size)" : std::string(14, ' ');
  return entry;
}

void DrawTitleRow(run::Run& run) {
  TextColors(run);
  PrintAt(run, 14, 1, kTitle);
  PrintAt(run, 14, 71, ModeTag(run.settings));
}

void RedrawMenuLines(run::Run& run) {
  const run::RunSettings& settings = run.settings;
  DrawTitleRow(run);
  PrintAt(run, 15, 5, kSelectLabel);
  PrintAt(run, 15, kTargetColumn,
          settings.definedir ? TypedPathShown(settings.targetshown) : settings.targetshown);
  PrintAt(run, 16, 10, kClusterPrompt);
  PrintAt(run, 16, kClusterColumn, ClusterEntry(settings.clustersize, settings.actualcluster));
}

}  // namespace menu
