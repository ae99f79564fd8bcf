// How one byte of outside text is shown: itself, or \xNN.
#pragma once

#include <cstddef>

// The digits of every escape that shows a byte in hex.
inline constexpr char hex_digits[] = "0123456789abcdef";

// Whether a byte of outside text is printable ASCII, shown as itself.
inline constexpr bool is_printable_ascii(unsigned char byte) {
  return byte >= 0x20 && byte < 0x7f;
}

// How one byte of outside text (an argument, a token) is shown on a
// terminal: itself when it is printable ASCII, else \xNN, so that no control
// byte reaches the terminal and a NUL ends nothing. With `quoting`, the
// single quote and the backslash are \xNN too, so a value shown in single
// quotes reads back unambiguously. Writes 1 or 4 characters to `out` and
// returns how many; it allocates nothing, for range-estimate's sake.
inline std::size_t escape_byte(unsigned char byte, bool quoting, char* out) {
  const bool special = byte == '\\' || byte == '\'';
  if (is_printable_ascii(byte) && !(quoting && special)) {
    out[0] = static_cast<char>(byte);
    return 1;
  }
  out[0] = '\\';
  out[1] = 'x';
  out[2] = hex_digits[byte >> 4];
  out[3] = hex_digits[byte & 0xf];
  return 4;
}
