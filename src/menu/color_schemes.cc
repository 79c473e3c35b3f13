// The eleven colour schemes of the menu screens and the rule by which Alt+C steps through them.
#include "menu/color_schemes.h"

#include <array>

namespace menu {
namespace {

constexpr std::array<ColorScheme, kSchemeCount> kSchemes{{
    {7, 15, 0},   // 1 light grey, white on black: the monochrome scheme
    {0, 9, 7},    // 2 black, light blue on light grey: the white scheme
    {11, 14, 0},  // 3
    {15, 11, 1},  // 4
    {10, 14, 1},  // 5
    {11, 15, 1},  // 6
    {7, 15, 1},   // 7
    {7, 11, 1},   // 8
    {7, 3, 1},    // 9
    {7, 3, 0},    // 10
    {11, 14, 1},  // 11 light cyan, yellow on blue: the scheme of a plain start
}};

}  // namespace

const ColorScheme& Scheme(int number) {
  if (number < 1 || number > kSchemeCount) number = kSchemeCount;
  return kSchemes[static_cast<std::size_t>(number - 1)];
}

void ApplyScheme(run::RunSettings& settings) {
  const ColorScheme& scheme = Scheme(settings.colorscheme);
  settings.textcolor = scheme.textcolor;
  settings.hilitecolor = scheme.hilitecolor;
  settings.backcolor = scheme.backcolor;
  settings.colorscheme = settings.colorscheme >= kSchemeCount ? 1 : settings.colorscheme + 1;
}

}  // namespace menu
