// The frame shared by the menu screens: the menu lines on rows 14 to 16, their texts, and the
// two colour pairs every screen switches between.
#pragma once

#include <string>
#include <string_view>

#include "run/run.h"

namespace menu {

inline constexpr std::string_view kTitle =
    "To measure the wasted space on any accessible drive:\\directory . . .";
inline constexpr std::string_view kSelectLabel = "     Select drive:\\directory... ";
inline constexpr std::string_view kClusterPrompt = "Select cluster size ...... ";
inline constexpr int kTargetColumn = 38;
inline constexpr int kClusterColumn = 37;

/// `textcolor` on `backcolor`.
void TextColors(run::Run& run);
/// `hilitecolor` on `backcolor`.
void HiliteColors(run::Run& run);
/// Light grey on black, the colours the run ends in.
void PlainColors(run::Run& run);
/// host::PrintAt and host::BlankRow on the run's console.
void PrintAt(run::Run& run, int row, int column, std::string_view text);
void BlankRow(run::Run& run, int row, int width = 80);

/// Reads keys until one comes.
std::string WaitForKey(host::Console& console);

/// "w/subs  ", "w/o subs" or eight blanks: always eight characters.
std::string ModeTag(const run::RunSettings& settings);
/// A typed path as row 15 shows it from column 38: its last 32 characters and a blank, or
/// ".." and its last 30 characters and 10 blanks when it is longer than 32.
std::string TypedPathShown(std::string_view path);
/// The cluster field: the size in six positions, " bytes", then " (actual size)" when it is
/// the detected size, otherwise as many blanks; always 26 characters.
std::string ClusterEntry(float size, float actualcluster);

/// Row 14: the title and the mode tag, in `textcolor`.
void DrawTitleRow(run::Run& run);
/// Rows 14 to 16 drawn afresh from the settings, in `textcolor`.
void RedrawMenuLines(run::Run& run);

}  // namespace menu
