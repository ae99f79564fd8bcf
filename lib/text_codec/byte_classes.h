// What each byte of decimal text is to the parser.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace byte_classes {

enum Class : std::uint8_t { other, digit, blank, newline, hash };

// White space is C's isspace: blanks, carriage return, vertical tab and
// form feed end a token like a space.
inline constexpr std::array<Class, 256> classes = [] {
  std::array<Class, 256> table{};
  for (int c = '0'; c <= '9'; ++c) {
    table[static_cast<std::size_t>(c)] = digit;
  }
  for (const char c : {' ', '\t', '\r', '\v', '\f'}) {
    table[static_cast<unsigned char>(c)] = blank;
  }
  table['\n'] = newline;
  table['#'] = hash;
  return table;
}();

}  // namespace byte_classes
