// The eleven colour schemes of the menu screens and the rule by which Alt+C steps through them.
#pragma once

#include "run/run_settings.h"

namespace menu {

struct ColorScheme {
  int textcolor;
  int hilitecolor;
  int backcolor;
};

inline constexpr int kSchemeCount = 11;

/// The scheme of a number from 1 to 11.
const ColorScheme& Scheme(int number);

/// Copies scheme `colorscheme` into the three colour fields, then advances `colorscheme` to
/// the next number (1 after 11), so it always names the scheme the next Alt+C shows.
void ApplyScheme(run::RunSettings& settings);

}  // namespace menu
