// A range of work split among threads for as long as one call takes.
#pragma once

#include <cstddef>
#include <functional>

namespace host {

/// Calls work(begin, end) on consecutive pieces that together cover 0 ... count, on up to
/// `threads` threads (the calling one among them), each piece at least `least` long; returns
/// when every piece is done. Where no thread can be started the caller does the rest.
void InParallel(std::size_t count, unsigned threads, std::size_t least,
                const std::function<void(std::size_t, std::size_t)>& work);

/// How many of `wanted` threads (the calling one among them) fit in the address space the
/// process may still take (ulimit -v): each new thread's stack, and a little of the heap it
/// uses, out of half the room left, so that the other half stays for the memory the threads
/// fill. At least 1; `wanted` where the address space has no limit.
unsigned ThreadsWithinAddressSpace(unsigned wanted);

}  // namespace host
