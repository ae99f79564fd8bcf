// Decimal digits read eight at a time in a 64-bit word, and written so.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "src/stream_format.h"

// Decimal text of unsigned 32-bit values, read eight digits at a time in a
// 64-bit word and written four at a time from a table: the inner loops of
// encode and decode, without a division or a multiplication per digit. In a
// word of text the first character is the lowest byte, as it is in memory on a
// little-endian machine.
namespace decimal_digits {

inline std::uint64_t load_text(const unsigned char* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    word = __builtin_bswap64(word);
  }
  return word;
}

inline void store_text(std::uint64_t word, unsigned char* bytes) {
  if constexpr (std::endian::native == std::endian::big) {
    word = __builtin_bswap64(word);
  }
  std::memcpy(bytes, &word, sizeof word);
}

// One bit per character of `word`, set when it is not a digit: each byte
// tested on its own, without carries between bytes, then the top bits of
// the eight bytes gathered into one byte by a multiplication.
inline unsigned non_digit_bits(std::uint64_t word) {
  const std::uint64_t x = word ^ 0x3030303030303030ULL;
  const std::uint64_t high =
      (((x & 0x7F7F7F7F7F7F7F7FULL) + 0x7676767676767676ULL) | x) &
      0x8080808080808080ULL;
  return static_cast<unsigned>((high * 0x0002040810204081ULL) >> 56);
}

// The value of eight digits in `word`; NUL bytes count as leading zeros,
// so `word << 8 * (8 - n)` reads its first n digits.
inline std::uint32_t parse_eight(std::uint64_t word) {
  word &= 0x0F0F0F0F0F0F0F0FULL;
  word = (word * 10 + (word >> 8)) & 0x00FF00FF00FF00FFULL;
  word = (word * 100 + (word >> 16)) & 0x0000FFFF0000FFFFULL;
  return static_cast<std::uint32_t>((word * 10000 + (word >> 32)) &
                                    0xFFFFFFFFULL);
}

// The text of every number below 10^4 with its leading zeros, four
// characters each; a number below 100 has its two digits in the last two.
struct DigitTables {
  char fours[4 * 10000];
  constexpr DigitTables() : fours() {
    for (std::size_t i = 0; i < 10000; ++i) {
      fours[4 * i] = static_cast<char>('0' + i / 1000);
      fours[4 * i + 1] = static_cast<char>('0' + i / 100 % 10);
      fours[4 * i + 2] = static_cast<char>('0' + i / 10 % 10);
      fours[4 * i + 3] = static_cast<char>('0' + i % 10);
    }
  }
};
inline constexpr DigitTables digit_tables;

// Room write_line needs at `out`; it writes whole words.
inline constexpr std::size_t line_room = 16;
// The longest line write_line makes: ten digits and a line end.
inline constexpr std::size_t longest_line = 11;

// Writes `value` in decimal and a line end at `out`; returns the end.
inline unsigned char* write_line(std::uint32_t value, unsigned char* out) {
  constexpr std::uint32_t hundred_million = 100000000;
  if (value < hundred_million) {
    // Its eight digits, leading zeros included, from the table in two
    // halves; the leading zeros, found in the text (all but the last of
    // eight), are then shifted out of the word.
    unsigned char eight[8] = {};
    std::memcpy(eight, digit_tables.fours + std::size_t{4} * (value / 10000),
                4);
    std::memcpy(eight + 4,
                digit_tables.fours + std::size_t{4} * (value % 10000), 4);
    const std::uint64_t text = load_text(eight);
    const auto zeros =
        static_cast<unsigned>(std::countr_zero((text ^ 0x3030303030303030ULL) |
                                               0xFF00000000000000ULL)) /
        8;
    store_text(text >> (8 * zeros), out);
    out[8 - zeros] = '\n';
    return out + 9 - zeros;
  }
  // value / 10^8 in fixed point, 32 bits of it a fraction: its whole part
  // is the leading one or two digits, and each multiplication of the
  // fraction by 10^4 brings four more digits into the whole part, read
  // from the table. The reciprocal (2^57 / 10^8 rounded up) and the one
  // added keep the fraction above the true one, by less than three
  // quarters of the last digit's place, which no digit can show: every
  // 32-bit value was checked against std::to_chars.
  std::uint64_t fixed = ((std::uint64_t{value} * 1441151881U) >> 25) + 1;
  const auto high = static_cast<unsigned>(fixed >> 32);  // 1 to 42
  // The one or two leading digits without a branch: in random values both
  // lengths are common, and a mispredicted branch costs more than the line.
  const auto one = static_cast<unsigned>(high < 10);
  const char* const pair = digit_tables.fours + std::size_t{4} * high + 2;
  const std::uint32_t shown =
      (static_cast<unsigned char>(pair[0]) |
       (std::uint32_t{static_cast<unsigned char>(pair[1])} << 8)) >>
      (8 * one);
  out[0] = static_cast<unsigned char>(shown);
  out[1] = static_cast<unsigned char>(shown >> 8);
  out += 2 - one;
  for (unsigned half = 0; half < 2; ++half) {
    fixed = (fixed & 0xFFFFFFFFU) * 10000;
    std::memcpy(out + std::size_t{4} * half,
                digit_tables.fours + 4 * (fixed >> 32), 4);
  }
  out[8] = '\n';
  return out + 9;
}

// Writes `count` values, 4 bytes each, least significant byte first, one a
// line at `out`, which has room for count * 11 + line_room bytes; returns
// the end.
inline unsigned char* write_encoded_lines(const unsigned char* bytes,
                                          std::size_t count,
                                          unsigned char* out) {
  for (std::size_t i = 0; i < count; ++i) {
    out = write_line(
        stream_format::load_u32le(bytes + i * stream_format::field_size), out);
  }
  return out;
}

}  // namespace decimal_digits
