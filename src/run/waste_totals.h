// The waste totals: what one evaluation pass finds, per category of file.
#pragma once

#include <cstdint>

namespace run {

/// Sums are single-precision as the results show them; counts never wrap.
struct WasteTotals {
  float shortwasted = 0;  // bytes wasted by Short files (at most one cluster)
  float longwasted = 0;   // bytes wasted by Long files
  std::int64_t shortcount = 0;
  std::int64_t longcount = 0;
  float longclusters = 0;  // clusters occupied by Long files
  std::int64_t allcount = 0;
  float shortallocated = 0;
  float longallocated = 0;
  float allallocated = 0;
};

}  // namespace run
