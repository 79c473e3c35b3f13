// The number of files the process may hold open at once.
#pragma once

namespace host {

/// The fewest descriptors a run works with: the standard streams, the lock and a scratch file,
/// the log, and two for the walk of a listing.
inline constexpr unsigned long kFewestDescriptors = 10;

/// Raises a soft limit under 16 towards the hard one (16 at most, so that programs the run
/// starts see no descriptor beyond what they expect); throws HostFailure, naming the limit,
/// when fewer than kFewestDescriptors may still be open.
void EnsureOpenFileLimit();

}  // namespace host
