// The cluster-size detection: the bytes in each allocation unit of the target's drive, from
// the disk-check report.
#pragma once

#include <string_view>

#include "run/run.h"

namespace probes {

/// The report line that gives the allocation unit: trimmed, it ends in "unit".
bool IsAllocationUnitLine(std::string_view trimmed_line);

/// The number a report line begins with, its "," removed; 0 when it begins with no number.
float ReportLineNumber(std::string_view line);

/// Whether a figure can be the bytes in an allocation unit: a whole number of 1 or more.
bool CanBeAllocationUnit(float size);

/// Runs CHKDSK on the drive of `target` into "c:\tempchk.tm~", reads the allocation unit size
/// and deletes the file. Every operation goes through the trap in force, which may pass over
/// it; 0 when no size was found, or when the figure found cannot be an allocation unit. Sets
/// `actualcluster`.
float DetectClusterSize(run::Run& run);

}  // namespace probes
