// One UTF-8 character decoded, and which characters would act on a terminal.
#pragma once

#include <cstddef>
#include <string_view>

// One character decoded from the start of `text`, which is not empty: its
// code point and length, or length 0 when the bytes there are not valid
// UTF-8 (overlong, a surrogate, past U+10FFFF, or cut short).
struct Utf8Character {
  char32_t code;
  std::size_t size;
};

inline Utf8Character decode_utf8(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) {
    return {lead, 1};
  }
  // The length a lead byte announces, its bits of the code point, and the
  // least code point that needs that length.
  struct Lead {
    std::size_t size;
    char32_t bits;
    char32_t least;
  };
  Lead form{};
  if (lead >= 0xc2 && lead <= 0xdf) {
    form = {2, lead & 0x1fU, 0x80};
  } else if (lead >= 0xe0 && lead <= 0xef) {
    form = {3, lead & 0x0fU, 0x800};
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    form = {4, lead & 0x07U, 0x10000};
  } else {
    return {0, 0};
  }
  const std::size_t size = form.size;
  char32_t code = form.bits;
  const char32_t least = form.least;
  if (text.size() < size) {
    return {0, 0};
  }
  for (std::size_t i = 1; i < size; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xc0U) != 0x80) {
      return {0, 0};
    }
    code = code << 6 | (next & 0x3fU);
  }
  if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
    return {0, 0};
  }
  return {code, size};
}

// C0 and C1 controls and DEL: what would act on a terminal.
constexpr bool is_control_character(char32_t code) {
  return code < 0x20 || (code >= 0x7f && code < 0xa0);
}
