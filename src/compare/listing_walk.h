// The files of a target from one DIR listing run through the host: the listing read line by
// line into the sums for every cluster size, the folders counted and, for the ranking, summed
// apart.
#pragma once

#include <string>

#include "compare/comparison.h"
#include "host/host.h"
#include "host/target_system.h"

namespace compare {

struct WalkRequest {
  std::string dos_target;  // code page 437: "Z:\", "E:\DATA", "C:\*.TXT"
  bool subdirs = true;
  bool folder_sums = false;  // sum each folder's own files apart, for --top
};

/// Runs DIR on the target into the listing file, reads it once and deletes it. Progress goes
/// to the status line; DIR names each folder it cannot read, and the walk counts them.
Walked WalkListing(host::Host& host, const WalkRequest& request, host::Progress& status);

}  // namespace compare
