// Every build of the number scan against the word-at-a-time one, byte by byte.
#include "text_codec/number_scan.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <string_view>
#include <vector>

#include "dispatch_check.h"
#include "text_codec/window_masks.h"

namespace {

// Eight bytes a number may be read back into, then two windows, and a
// third with the 11 bytes its last number may take after it.
constexpr std::size_t lead = 8;
constexpr std::size_t two_windows = std::size_t{2} * window_bytes;
constexpr std::size_t text_size = lead + two_windows + window_bytes + 11;
using Text = std::array<unsigned char, text_size>;

struct Scanned {
  NumberScan found;
  std::vector<std::uint32_t> values;
};

Scanned scan(NumberScanFunction function, std::span<const unsigned char> text) {
  std::vector<std::uint32_t> out(4 * numbers_per_window);
  const unsigned char* const end = text.data() + text.size();
  Scanned scanned{
      function(text.data(), text.data() + lead, end, end, out.size(), out), {}};
  scanned.values.assign(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(
                                                       scanned.found.values));
  return scanned;
}

// Each supported variant against the plain one, which classifies each
// number's end byte by a table: where a vector build's masks take a byte
// for a digit, a blank or a line end that is not one, they part.
void expect_all_agree(std::span<const unsigned char> text) {
  const Scanned expected = scan(number_scan_variants().front().scan, text);
  for (const NumberScanVariant& variant : number_scan_variants()) {
    if (!variant.supported()) {
      continue;
    }
    SCOPED_TRACE(variant.name);
    const Scanned actual = scan(variant.scan, text);
    ASSERT_EQ(actual.found.stop - text.data(),
              expected.found.stop - text.data());
    ASSERT_EQ(actual.values, expected.values);
    ASSERT_EQ(actual.found.lines, expected.found.lines);
    ASSERT_EQ(actual.found.separated, expected.found.separated);
    ASSERT_EQ(actual.found.line_start, expected.found.line_start);
    ASSERT_EQ(actual.found.full, expected.found.full);
  }
}

Text repeated(std::string_view pattern) {
  Text text;
  for (std::size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<unsigned char>(pattern[i % pattern.size()]);
  }
  return text;
}

// Bytes next to the classes' edges, with and without the high bit: where a
// signed compare or a carry between bytes would show.
constexpr unsigned char edges[] = {
    0x00, 0x08, '\t', '\n', '\v', '\f', '\r', 0x0E, 0x1F, ' ',
    '!',  '/',  '0',  '5',  '9',  ':',  '#',  0x7F, 0x80, 0x89,
    0x8A, 0x8D, 0xA0, 0xAF, 0xB0, 0xB9, 0xBA, 0xF6, 0xFF};

TEST(NumberScan, EveryByteValueAtEveryPosition) {
  // Numbers between each kind of white space; ten-digit ones, the longest
  // taken; and white space alone.
  constexpr std::string_view backgrounds[] = {"1 23\t456\n7890\r\v\f",
                                              "4294967295\n", " ", "\n"};
  for (const std::string_view background : backgrounds) {
    for (std::size_t position = lead; position < lead + two_windows;
         ++position) {
      for (unsigned value = 0; value < 256; ++value) {
        Text text = repeated(background);
        text[position] = static_cast<unsigned char>(value);
        SCOPED_TRACE(testing::Message()
                     << "byte " << value << " at " << position << " in '"
                     << background << "'");
        expect_all_agree(text);
      }
    }
  }
}

TEST(NumberScan, RandomTexts) {
  std::mt19937 random(77);
  for (int round = 0; round < 20'000; ++round) {
    Text text;
    for (unsigned char& byte : text) {
      // Mostly digits and white space, so the scan goes on some way.
      const auto pick = static_cast<unsigned>(random());
      byte = pick % 16 == 0  ? edges[(pick >> 4) % std::size(edges)]
             : pick % 4 == 0 ? static_cast<unsigned char>(" \n\t"[pick % 3])
                             : static_cast<unsigned char>('0' + pick % 10);
    }
    SCOPED_TRACE(round);
    expect_all_agree(text);
  }
}

// Texts that end exactly where the last window's room does, each as long
// as it must be and no longer, so that a sanitizer sees any read past the
// end: short numbers at every place near it, where a read of 16 bytes from
// a number's first digit would run over.
TEST(NumberScan, ReadsNothingFromTheEndOn) {
  constexpr std::string_view backgrounds[] = {"1\n", "12 ", "123\n",
                                              "1 23\t456\n7890\r\v\f"};
  for (const std::string_view background : backgrounds) {
    for (std::size_t size = lead + window_bytes + 11;
         size <= lead + two_windows + 11; ++size) {
      std::vector<unsigned char> text(size);
      for (std::size_t i = 0; i < size; ++i) {
        text[i] = static_cast<unsigned char>(background[i % background.size()]);
      }
      SCOPED_TRACE(testing::Message()
                   << size << " bytes of '" << background << "'");
      expect_all_agree(text);
    }
  }
}

// The variant the parser runs is the widest this CPU's features allow.
TEST(NumberScan, DispatchedScanIsTheOneTheCpuCallsFor) {
  const NumberScanFunction chosen = fastest_number_scan();
  for (const NumberScanVariant& variant : number_scan_variants()) {
    if (variant.scan == chosen) {
      test_support::say_chosen("number scan", variant.name);
      EXPECT_EQ(variant.level, test_support::level_the_cpu_calls_for())
          << variant.name;
      return;
    }
  }
  ADD_FAILURE() << "the scan chosen is none of the variants built";
}

}  // namespace
