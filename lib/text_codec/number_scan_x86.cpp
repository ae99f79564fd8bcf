// The vector builds of the number scan: the only text codec code built for
// instruction sets beyond the baseline. Each is entered only after
// number_scan_variants() or fastest_number_scan() has checked that the CPU
// runs it (cpu_dispatch).
#include <immintrin.h>

#include "text_codec/number_scan_loop.h"
#include "text_codec/window_masks.h"

namespace {

// The bytes of `x` that are `most` or less, taken unsigned: those that are
// their own minimum with it.
[[gnu::target("avx2")]] __m256i at_most(__m256i x, char most) {
  return _mm256_cmpeq_epi8(_mm256_min_epu8(x, _mm256_set1_epi8(most)), x);
}

[[gnu::target("avx2")]] std::uint64_t byte_bits(__m256i x) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(x));
}

[[gnu::target("avx2")]] WindowMasks half_masks(const unsigned char* bytes) {
  const __m256i text =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
  const __m256i digits =
      at_most(_mm256_sub_epi8(text, _mm256_set1_epi8('0')), 9);
  const __m256i spaces = _mm256_or_si256(
      at_most(_mm256_sub_epi8(text, _mm256_set1_epi8('\t')), '\r' - '\t'),
      _mm256_cmpeq_epi8(text, _mm256_set1_epi8(' ')));
  const __m256i newlines = _mm256_cmpeq_epi8(text, _mm256_set1_epi8('\n'));
  return WindowMasks{~byte_bits(digits) & 0xFFFFFFFFULL, byte_bits(spaces),
                     byte_bits(newlines)};
}

// Two 32-byte halves, each compared as a whole.
[[gnu::target("avx2")]] WindowMasks window_masks_avx2(
    const unsigned char* window) {
  const WindowMasks low = half_masks(window);
  const WindowMasks high = half_masks(window + 32);
  return WindowMasks{low.non_digits | high.non_digits << 32,
                     low.spaces | high.spaces << 32,
                     low.newlines | high.newlines << 32};
}

// One 64-byte compare for each mask, straight into a mask register.
[[gnu::target("avx512f,avx512bw")]] WindowMasks window_masks_avx512(
    const unsigned char* window) {
  const __m512i text = _mm512_loadu_si512(window);
  const __mmask64 digits = _mm512_cmplt_epu8_mask(
      _mm512_sub_epi8(text, _mm512_set1_epi8('0')), _mm512_set1_epi8(10));
  const __mmask64 spaces =
      _mm512_cmplt_epu8_mask(_mm512_sub_epi8(text, _mm512_set1_epi8('\t')),
                             _mm512_set1_epi8('\r' - '\t' + 1)) |
      _mm512_cmpeq_epi8_mask(text, _mm512_set1_epi8(' '));
  const __mmask64 newlines =
      _mm512_cmpeq_epi8_mask(text, _mm512_set1_epi8('\n'));
  return WindowMasks{~std::uint64_t{digits}, std::uint64_t{spaces},
                     std::uint64_t{newlines}};
}

}  // namespace

[[gnu::target("avx2")]] NumberScan scan_numbers_avx2(
    const unsigned char* begin, const unsigned char* next,
    const unsigned char* limit, const unsigned char* end,
    std::uint64_t capacity, std::span<std::uint32_t> out) {
  return scan_number_windows<window_masks_avx2>(begin, next, limit, end,
                                                capacity, out);
}

[[gnu::target("avx512f,avx512bw")]] NumberScan scan_numbers_avx512(
    const unsigned char* begin, const unsigned char* next,
    const unsigned char* limit, const unsigned char* end,
    std::uint64_t capacity, std::span<std::uint32_t> out) {
  return scan_number_windows<window_masks_avx512>(begin, next, limit, end,
                                                  capacity, out);
}
