// The cluster list: one size at a time on row 16, starting on the detected size.
#include "menu/cluster_selection.h"

#include <string>

#include "host/keys.h"
#include "menu/drive_selection.h"
#include "menu/frame.h"
#include "run/scratch_files.h"

namespace menu {
namespace {

namespace keys = host::keys;

constexpr int kPositions = 5;

float SizeAt(int position) {
  return kClusterSizes[static_cast<std::size_t>(position - 1)];
}

// The sizes are powers of two, which a float holds exactly, so they can be compared with ==. When
// none matches, the list starts on 4096 for windows9x and on 16384 otherwise.
int StartPosition(const run::RunSettings& s) {
  for (int position = 1; position <= kPositions; ++position) {
    if (SizeAt(position) == s.proposedcluster) return position;
  }
  return s.windows9x ? 2 : 4;
}

void DrawEntry(run::Run& run) {
  host::Console& console = run.host.console();
  console.Locate(16, kClusterColumn);
  console.Print(ClusterEntry(SizeAt(run.settings.clusterindex), run.settings.actualcluster), true);
}

void KeyHelp(run::Run& run) {
  HiliteColors(run);
  PrintAt(run, 18, 1, kListKeyHelp);
}

void Redraw(run::Run& run) {
  ChangeColors(run);
  RedrawMenuLines(run);
  KeyHelp(run);
}

}  // namespace

bool ClusterList(run::Run& run) {
  run::RunSettings& s = run.settings;
  host::Console& console = run.host.console();
  KeyHelp(run);
  if (!s.changecluster && !s.reselect) s.clusterindex = StartPosition(s);
  // A position kept from an earlier pass may be out of range, and SizeAt indexes the table without
  // a check.
  if (s.clusterindex < 1 || s.clusterindex > kPositions) s.clusterindex = StartPosition(s);
  DrawEntry(run);
  for (;;) {
    const std::string key = WaitForKey(console);
    if (key == keys::kEnter) break;
    if (key == keys::kEsc) {
      // The screen is put in order before the delete, which can raise and so skip the return.
      PlainColors(run);
      BlankRow(run, 25);
      run.host.Delete(run::kListing);
      return false;
    }
    if (key == keys::kUp || key == keys::kLeft || key == keys::kDown || key == keys::kRight) {
      const int step = key == keys::kUp || key == keys::kLeft ? -1 : 1;
      s.clusterindex += step;
      // The list stops at its ends instead of wrapping: Up on position 1 gives 0, which goes back
      // to 1 with a beep.
      if (s.clusterindex < 1 || s.clusterindex > kPositions) {
        s.clusterindex = s.clusterindex < 1 ? 1 : kPositions;
        console.Beep();
      }
    } else if (key == keys::kAltC) {
      Redraw(run);
    } else {
      console.Beep();
    }
    DrawEntry(run);
  }
  // Set on Enter only; after Esc clustersize is unchanged, though clusterindex keeps the position
  // last moved to.
  s.clustersize = SizeAt(s.clusterindex);
  TextColors(run);
  DrawEntry(run);
  return true;
}

}  // namespace menu
