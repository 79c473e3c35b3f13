// The rows of the results table that files of given sizes make at a cluster size, computed
// the plain way, for tests that compare what the program shows.
#pragma once

#include <string>
#include <vector>

namespace test_support {

/// " Short files ", " Long files  " and " All files   " rows as the table prints them (each
/// ending in a blank), for files of these sizes; files of 0 bytes take no cluster and are
/// not counted. Counts below 10.
std::vector<std::string> ExpectedRows(const std::vector<long long>& sizes, long long cluster);

}  // namespace test_support
