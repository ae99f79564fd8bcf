// What each byte of a 64-byte window of text is, as bit masks.
#pragma once

#include <cstdint>

// Bit i of each mask stands for byte i of the window, the first byte
// lowest, on machines of either byte order.
struct WindowMasks {
  std::uint64_t non_digits;  // not '0' to '9'
  std::uint64_t spaces;      // white space as C's isspace: blanks, line ends
  std::uint64_t newlines;    // '\n'
};

inline constexpr unsigned window_bytes = 64;
