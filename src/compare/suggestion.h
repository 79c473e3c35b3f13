// The suggestion: the usual choice (the default of a listed format that holds the files, the
// one of them that leaves most free), unless some size leaves more than the margin's share
// of the volume more free than it; then the largest size within that margin of the most
// free. And the command that formats a volume so.
#pragma once

#include "compare/comparison.h"

namespace compare {

/// Fills the comparison's most free, usual and suggested choices and the format command.
void Suggest(Comparison& c);

}  // namespace compare
