// Every build of the window masks against a byte-by-byte reading.
#include "window_masks.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>

#include "number_scan.h"

namespace {

// A window and the byte before it.
constexpr std::size_t bytes_size = window_bytes + 1;
using Window = std::array<unsigned char, bytes_size>;

WindowMasks byte_by_byte(const unsigned char* window) {
  WindowMasks masks{0, 0, 0};
  for (unsigned i = 0; i < window_bytes; ++i) {
    const unsigned char c = window[i];
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (c < '0' || c > '9') {
      masks.non_digits |= bit;
    }
    if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
        c == '\r') {
      masks.spaces |= bit;
    }
    if (c == '\n') {
      masks.newlines |= bit;
    }
  }
  return masks;
}

// Each supported variant, and the word-at-a-time one, on the window that
// starts one byte into `bytes`: no build may count on alignment.
void expect_all_agree(const Window& bytes) {
  const WindowMasks expected = byte_by_byte(bytes.data() + 1);
  for (const NumberScanVariant& variant : number_scan_variants()) {
    if (!variant.supported()) {
      continue;
    }
    const WindowMasks actual = variant.masks(bytes.data() + 1);
    SCOPED_TRACE(variant.name);
    ASSERT_EQ(actual.non_digits, expected.non_digits);
    ASSERT_EQ(actual.spaces, expected.spaces);
    ASSERT_EQ(actual.newlines, expected.newlines);
  }
}

// Bytes next to the classes' edges, with and without the high bit: where a
// signed compare or a carry between bytes would show.
constexpr unsigned char edges[] = {
    0x00, 0x08, '\t', '\n', '\v', '\f', '\r', 0x0E, 0x1F, ' ',
    '!',  '/',  '0',  '5',  '9',  ':',  '#',  0x7F, 0x80, 0x89,
    0x8A, 0x8D, 0xA0, 0xAF, 0xB0, 0xB9, 0xBA, 0xF6, 0xFF};

TEST(WindowMasks, EveryByteValueAtEveryPosition) {
  constexpr std::array<unsigned char, 5> backgrounds = {'7', ' ', '\n', 'x',
                                                        0xB5};
  for (const unsigned char background : backgrounds) {
    for (std::size_t position = 0; position + 1 < bytes_size; ++position) {
      for (unsigned value = 0; value < 256; ++value) {
        Window bytes;
        bytes.fill(background);
        bytes[1 + position] = static_cast<unsigned char>(value);
        SCOPED_TRACE(testing::Message()
                     << "byte " << value << " at " << position << " among "
                     << unsigned{background});
        expect_all_agree(bytes);
      }
    }
  }
}

TEST(WindowMasks, RandomWindows) {
  std::mt19937 random(77);
  for (int round = 0; round < 20'000; ++round) {
    Window bytes;
    for (unsigned char& byte : bytes) {
      const auto pick = static_cast<unsigned>(random());
      byte = round % 2 == 0 ? static_cast<unsigned char>(pick)
                            : edges[pick % std::size(edges)];
    }
    SCOPED_TRACE(round);
    expect_all_agree(bytes);
  }
}

}  // namespace
