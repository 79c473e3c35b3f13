// The number of files the process may hold open at once.
#pragma once

namespace host {

/// The fewest descriptors a run works with: the standard streams, the lock and a scratch file,
/// the log, and two for the walk of a listing; each volume drive (FAT or exFAT) holds one more.
inline constexpr unsigned long kFewestDescriptors = 10;

/// Raises a soft limit under 16 (plus one for each of the `volume_drives`) towards the hard
/// one (no further, so that programs the run starts see no descriptor beyond what they
/// expect); throws HostFailure, naming the limit and what the volume drives hold, when fewer
/// than kFewestDescriptors and the volume drives' may still be open.
void EnsureOpenFileLimit(unsigned long volume_drives);

}  // namespace host
