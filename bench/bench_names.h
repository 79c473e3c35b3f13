// The million names the benchmarks of the walk's receivers take, in folders of a thousand: nine
// in ten short upper-case names, one in ten a long name, one in fifty beyond ASCII.
#pragma once

#include <string>
#include <vector>

namespace bench {

inline constexpr int kNames = 1'000'000;
inline constexpr int kPerFolder = 1000;

/// The names; the short ones' numbers run from 0 to `short_numbers` - 1 and then again (all
/// different for kNames), so that within a folder no two names are alike.
inline std::vector<std::string> MakeNames(int short_numbers) {
  std::vector<std::string> made;
  made.reserve(kNames);
  for (int i = 0; i < kNames; ++i) {
    if (i % 50 == 0)
      made.push_back("\xc3\xa9t\xc3\xa9 " + std::to_string(i) + ".jpg");
    else if (i % 10 == 0)
      made.push_back("a holiday picture from the beach number " + std::to_string(i) + ".jpeg");
    else
      made.push_back("IMG_" + std::to_string(i % short_numbers) + ".JPG");
  }
  return made;
}

}  // namespace bench
