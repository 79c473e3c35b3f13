// Sixteen characters of a listing line sorted at once, for the quick reading of the common line
// shapes. The processor's 16-byte compares do it (SSE2, which every x86-64 has); elsewhere
// kSortsSixteen is false and the readers take the general way for every line.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace analysis {

#if defined(__SSE2__)
inline constexpr bool kSortsSixteen = true;
#else
inline constexpr bool kSortsSixteen = false;
#endif

/// Bit i of each mask stands for the character at i.
struct SixteenCharacters {
  unsigned blank = 0;    // " "
  unsigned comma = 0;    // ","
  unsigned digit = 0;    // "0" to "9"
  unsigned nonzero = 0;  // "1" to "9"
  /// Byte i: the value of the digit at i (at 8 + i in the second), 0 for any other character.
  std::uint64_t first_eight = 0;
  std::uint64_t last_eight = 0;
};

/// The sixteen characters from `text`, all of which must be readable. Without SSE2 all masks
/// stay 0.
inline SixteenCharacters SortSixteen(const char* text) {
  SixteenCharacters sorted;
#if defined(__SSE2__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  // Bytes from 128 on compare as negative: never a digit.
  const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('0' - 1)),
                                      _mm_cmplt_epi8(bytes, _mm_set1_epi8('9' + 1)));
  const __m128i zero = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('0'));
  const auto bits = [](__m128i lanes) { return static_cast<unsigned>(_mm_movemask_epi8(lanes)); };
  sorted.blank = bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')));
  sorted.comma = bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')));
  sorted.digit = bits(digit);
  sorted.nonzero = bits(_mm_andnot_si128(zero, digit));
  const __m128i values = _mm_and_si128(digit, _mm_and_si128(bytes, _mm_set1_epi8(0x0F)));
  sorted.first_eight = static_cast<std::uint64_t>(_mm_cvtsi128_si64(values));
  sorted.last_eight = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_srli_si128(values, 8)));
#else
  static_cast<void>(text);
#endif
  return sorted;
}

}  // namespace analysis
