// What each byte of a 64-byte window of text is, as bit masks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decimal_digits.h"

// Bit i of each mask stands for byte i of the window, the first byte
// lowest, on machines of either byte order.
struct WindowMasks {
  std::uint64_t non_digits;  // not '0' to '9'
  std::uint64_t spaces;      // white space as C's isspace: blanks, line ends
  std::uint64_t newlines;    // '\n'
};

inline constexpr unsigned window_bytes = 64;

namespace window_bits {

constexpr std::uint64_t ones = 0x0101010101010101ULL;
constexpr std::uint64_t high = 0x8080808080808080ULL;

// The high bit of each byte of `word` whose low seven bits are `from` or
// more, tested without carries between bytes.
constexpr std::uint64_t at_least(std::uint64_t word, unsigned from) {
  return ((word & ~high) + ones * (0x80 - from)) & high;
}

// The high bit of each byte of `word` that is from `low` to `high_byte`,
// both below 0x80.
constexpr std::uint64_t in_range(std::uint64_t word, unsigned low,
                                 unsigned high_byte) {
  return at_least(word, low) & ~at_least(word, high_byte + 1) & ~word & high;
}

// The eight high bits of `bytes` gathered into one byte, the first
// character's lowest.
constexpr unsigned gather(std::uint64_t bytes) {
  return static_cast<unsigned>((bytes * 0x0002040810204081ULL) >> 56);
}

}  // namespace window_bits

// The masks word at a time: what the vector builds are tested against.
// (The plain scan makes only the digit mask: the others cost more made
// this way than the lookups they save.)
inline WindowMasks window_masks_plain(const unsigned char* window) {
  using namespace window_bits;
  WindowMasks masks{0, 0, 0};
  for (unsigned word = 0; word < window_bytes / 8; ++word) {
    const std::uint64_t text =
        decimal_digits::load_text(window + std::size_t{8} * word);
    const unsigned shift = 8 * word;
    masks.non_digits |= std::uint64_t{decimal_digits::non_digit_bits(text)}
                        << shift;
    masks.spaces |= std::uint64_t{gather(in_range(text, '\t', '\r') |
                                         in_range(text, ' ', ' '))}
                    << shift;
    masks.newlines |= std::uint64_t{gather(in_range(text, '\n', '\n'))}
                      << shift;
  }
  return masks;
}
