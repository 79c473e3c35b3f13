// The lines a reader holds for the inline ReadLine, found sixteen bytes at a time where the
// processor can (SSE2, which every x86-64 has): with one line end in about 50 bytes, a search
// per line would stop and start again for every line.
#include <bit>
#include <cstring>

#include "host/host.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host {

bool LineReader::HoldLines(const char* next, const char* end) {
  MoveTo(next);
  std::size_t count = 0;
  const char* at = next;
#if defined(__SSE2__)
  const __m128i line_end = _mm_set1_epi8('\n');
  for (; count < kHeldLines && end - at >= 16; at += 16) {
    auto found = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), line_end)));
    // Most sixteens hold no line end or one: written without a branch on which.
    line_ends_[count] = at + std::countr_zero(found | 0x10000u);
    count += std::size_t{found != 0};
    for (found &= found - 1; found != 0 && count < kHeldLines; found &= found - 1) {
      line_ends_[count++] = at + std::countr_zero(found);
    }
  }
#endif
  for (; count < kHeldLines && at < end; ++count) {
    const void* found = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
    if (found == nullptr) break;
    line_ends_[count] = static_cast<const char*>(found);
    at = line_ends_[count] + 1;
  }
  held_count_ = count;
  return count > 0;
}

}  // namespace host
