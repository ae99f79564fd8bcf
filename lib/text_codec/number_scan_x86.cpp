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

// The 16 bytes a number of `length` digits is read from start at its
// first digit if it has eight or more, else eight bytes before its end:
// never before the 8 bytes before its end nor past the 8 bytes after.
constexpr unsigned read_offset(unsigned length) {
  return length > 8 ? length : 8;  // from the end
}

// For each length, the byte shuffle that moves a number's digits from
// where read_offset() puts them to the end of 16 bytes, clearing the
// bytes before them.
struct AlignDigits {
  alignas(16) std::uint8_t index[11][16];
};
constexpr AlignDigits align_digits = [] {
  AlignDigits table{};
  for (unsigned length = 0; length <= 10; ++length) {
    for (unsigned i = 0; i < 16; ++i) {
      // Byte i of the result is the digit 16 - i from the end.
      table.index[length][i] =
          i < 16 - length
              ? 0x80
              : static_cast<std::uint8_t>(read_offset(length) + i - 16);
    }
  }
  return table;
}();

// The number of `length` digits, 1 to 10, that ends before `stop`, which
// has 8 readable bytes before it and 8 from it on: the digits moved to the
// end of 16 bytes, then added in pairs, fours and eights by multiply-adds,
// the highest two digits apart from the lower eight so that a value past
// 4294967295 shows.
[[gnu::target("avx2")]] std::uint64_t read_number_vector(
    const unsigned char*, const unsigned char* stop, unsigned length) {
  const __m128i text = _mm_loadu_si128(
      reinterpret_cast<const __m128i*>(stop - read_offset(length)));
  const __m128i digits = _mm_shuffle_epi8(
      _mm_and_si128(text, _mm_set1_epi8(0x0F)),
      _mm_load_si128(
          reinterpret_cast<const __m128i*>(align_digits.index[length])));
  const __m128i pairs =
      _mm_maddubs_epi16(digits, _mm_set1_epi16(0x010A));  // 10, 1
  const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064));
  const __m128i eights = _mm_madd_epi16(_mm_packus_epi32(fours, fours),
                                        _mm_set1_epi32(0x00012710));
  // The first digits (up to two) low, the last eight high: one move where
  // 64-bit registers are had, two 32-bit ones on i686.
#if defined(__x86_64__)
  const auto both = static_cast<std::uint64_t>(_mm_cvtsi128_si64(eights));
  return (both & 0xFFFFFFFFU) * 100000000 + (both >> 32);
#else
  const auto first = static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights));
  const auto last =
      static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(eights, 4)));
  return std::uint64_t{first} * 100000000 + last;
#endif
}

}  // namespace

[[gnu::target("avx2"), gnu::flatten]] NumberScan scan_numbers_avx2(
    const unsigned char* begin, const unsigned char* next,
    const unsigned char* limit, const unsigned char* end,
    std::uint64_t capacity, std::span<std::uint32_t> out) {
  return scan_number_windows<window_masks_avx2, read_number_vector>(
      begin, next, limit, end, capacity, out);
}

[[gnu::target("avx512f,avx512bw"), gnu::flatten]] NumberScan
scan_numbers_avx512(const unsigned char* begin, const unsigned char* next,
                    const unsigned char* limit, const unsigned char* end,
                    std::uint64_t capacity, std::span<std::uint32_t> out) {
  return scan_number_windows<window_masks_avx512, read_number_vector>(
      begin, next, limit, end, capacity, out);
}
