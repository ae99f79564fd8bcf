// The word-at-a-time digit routines against to_chars and a per-byte check.
#include "text_codec/decimal_digits.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Every digit count, both sides of every power of ten and of each of its
// multiples (where a digit written from a fraction a little short would
// come out one less), the ends of the range and a million values at
// random.
std::vector<std::uint32_t> test_values() {
  std::vector<std::uint32_t> values = {0, 1, 9, 4294967294U, 4294967295U};
  for (std::uint64_t power = 10; power <= UINT32_MAX; power *= 10) {
    for (std::uint64_t multiple = power; multiple <= UINT32_MAX;
         multiple += power) {
      for (const std::uint64_t value : {multiple - 1, multiple, multiple + 1}) {
        values.push_back(static_cast<std::uint32_t>(value));
      }
      if (multiple >= 100 * power) {
        break;  // the first hundred multiples of each power
      }
    }
  }
  std::mt19937 random(3);
  for (int i = 0; i < 1'000'000; ++i) {
    const auto r = static_cast<std::uint32_t>(random());
    values.push_back(r >> (r % 32));  // short numbers as often as long
  }
  return values;
}

std::string plain_text(std::uint32_t value) {
  char text[16];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

TEST(DecimalDigits, WritesLinesLikeToChars) {
  for (const std::uint32_t value : test_values()) {
    unsigned char line[decimal_digits::line_room] = {};
    const unsigned char* end = decimal_digits::write_line(value, line);
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(line),
                          static_cast<std::size_t>(end - line)),
              plain_text(value) + "\n");
  }
}

TEST(DecimalDigits, ReadsDigitsLikeFromChars) {
  for (const std::uint32_t value : test_values()) {
    // Up to eight digits and what follows them, as a word of text.
    const std::string text = (plain_text(value) + "\n#x 1234567").substr(0, 8);
    unsigned char bytes[8];
    std::memcpy(bytes, text.data(), 8);
    const std::uint64_t word = decimal_digits::load_text(bytes);
    const auto digits = static_cast<unsigned>(
        std::countr_zero(decimal_digits::non_digit_bits(word) | 0x100U));
    const std::string expected = plain_text(value).substr(0, 8);
    ASSERT_EQ(digits, expected.size()) << text;
    const std::uint32_t read = decimal_digits::parse_eight(
        digits == 0 ? 0 : word << (8 * (8 - digits)));
    ASSERT_EQ(read, std::stoul(expected)) << text;
  }
}

// One bit for each character that is not a digit, whatever stands beside
// it: every byte in every place among digits, then words of random bytes,
// where a carry from one byte into the next would show.
TEST(DecimalDigits, MarksExactlyTheCharactersThatAreNotDigits) {
  for (int byte = 0; byte < 256; ++byte) {
    for (unsigned at = 0; at < 8; ++at) {
      unsigned char text[8] = {'9', '0', '9', '0', '9', '0', '9', '0'};
      text[at] = static_cast<unsigned char>(byte);
      const bool digit = byte >= '0' && byte <= '9';
      ASSERT_EQ(decimal_digits::non_digit_bits(decimal_digits::load_text(text)),
                digit ? 0U : 1U << at)
          << byte;
    }
  }
  std::mt19937_64 random(5);
  for (int i = 0; i < 100'000; ++i) {
    unsigned char text[8];
    unsigned expected = 0;
    for (unsigned at = 0; at < 8; ++at) {
      // Digits, their neighbours and bytes with the top bit, most often.
      const auto r = static_cast<unsigned>(random());
      text[at] =
          static_cast<unsigned char>(r % 4 == 0 ? r >> 8 : 0x2C + r % 16);
      if (text[at] < '0' || text[at] > '9') {
        expected |= 1U << at;
      }
    }
    ASSERT_EQ(decimal_digits::non_digit_bits(decimal_digits::load_text(text)),
              expected);
  }
}

}  // namespace
