// The files of a target from one DIR listing run through the host: the listing taken line by
// line, as DIR makes it, into the sums for every cluster size, the folders counted and, for the
// ranking, each folder's own files summed apart.
#pragma once

#include <string>

#include "compare/comparison.h"
#include "host/target_system.h"
#include "host/walk_entries.h"

namespace compare {

struct WalkRequest {
  std::string dos_target;  // code page 437: "Z:\", "E:\DATA", "C:\*.TXT"
  bool subdirs = true;
  bool folder_sums = false;                // sum each folder's own files apart, for --top
  host::WalkReceiver* receiver = nullptr;  // also takes the entries, folder by folder
};

/// Runs DIR on the target and reads its lines as they come, showing the count so far on the
/// progress line. DIR names each folder it cannot read; the walk counts them.
Walked WalkListing(host::TargetSystem& system, const WalkRequest& request);

}  // namespace compare
