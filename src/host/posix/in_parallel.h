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

}  // namespace host
