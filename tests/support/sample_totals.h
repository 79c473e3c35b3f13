// The waste totals of a genuine sample, for the tests that compute them and those that show
// them.
#pragma once

#include "run/waste_totals.h"

namespace test_support {

/// dir-msdos622-1.txt in clusters of 4096. Short: 71 and 22 bytes, (4096 - 71) + (4096 - 22)
/// = 8,099 wasted in 2 clusters. Long: 54,645 = 13 x 4096 + 1,397 (2,699 wasted, 14 clusters)
/// and 9,349 = 2 x 4096 + 1,157 (2,939 wasted, 3 clusters): 5,638 wasted in 17 clusters =
/// 69,632 bytes. Allocated 77,824, less the 13,737 wasted = 64,087, the listing's total.
inline constexpr run::WasteTotals kMsDos622At4096{.shortwasted = 8099,
                                                  .longwasted = 5638,
                                                  .shortcount = 2,
                                                  .longcount = 2,
                                                  .longclusters = 17,
                                                  .allcount = 4,
                                                  .shortallocated = 8192,
                                                  .longallocated = 69632,
                                                  .allallocated = 77824};

}  // namespace test_support
