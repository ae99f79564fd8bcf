// Decimal options: strict digits, both ends of the range, the message.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "toolkit/decimal_option.h"

namespace {

constexpr std::uint64_t u32_max = 4294967295;
constexpr std::uint64_t u64_max = 18446744073709551615ULL;

struct DecimalCase {
  const char* text;
  std::uint64_t maximum;
  std::optional<std::uint64_t> expected;
};

TEST(ParseDecimal, TakesPlainDecimalDigitsOnly) {
  const DecimalCase cases[] = {
      {"0", u32_max, 0},
      {"0100", u32_max, 100},  // leading zeros stay decimal, not octal
      {"08", u32_max, 8},
      {"4294967295", u32_max, u32_max},
      {"4294967296", u32_max, std::nullopt},  // one past the range
      {"18446744073709551615", u64_max, u64_max},
      {"18446744073709551616", u64_max, std::nullopt},  // overflows 64 bits
      {"", u32_max, std::nullopt},
      {"-1", u64_max, std::nullopt},
      {"+1", u32_max, std::nullopt},
      {" 1", u32_max, std::nullopt},
      {"1 ", u32_max, std::nullopt},
      {"0x10", u32_max, std::nullopt},
      {"1e3", u32_max, std::nullopt},
      {"12a", u32_max, std::nullopt},
  };
  for (const DecimalCase& c : cases) {
    EXPECT_EQ(parse_decimal(c.text, DecimalRange{0, c.maximum}), c.expected)
        << c.text;
  }
}

// The range's both ends are taken, and the message names the range really
// accepted, not 0 to the maximum.
TEST(ParseDecimal, TakesAMinimumToo) {
  const DecimalRange jobs{1, 1024};
  EXPECT_EQ(parse_decimal("0", jobs), std::nullopt);
  EXPECT_EQ(parse_decimal("1", jobs), 1U);
  EXPECT_EQ(parse_decimal("1024", jobs), 1024U);
  EXPECT_EQ(parse_decimal("1025", jobs), std::nullopt);
  EXPECT_EQ(decimal_problem("--jobs", "0", jobs),
            "--jobs: '0' is not a decimal number from 1 to 1024");
}

// A range whose end is another option's value is named by that option.
TEST(ParseDecimal, ProblemNamesTheOptionThatEndsTheRange) {
  EXPECT_EQ(decimal_problem("--layout clusters:C", "0", {1, 9, "--distinct"}),
            "--layout clusters:C: '0' is not a decimal number from 1 to "
            "--distinct");
}

TEST(ParseDecimal, ProblemNamesOptionValueAndRange) {
  EXPECT_EQ(decimal_problem("--count", "08x", DecimalRange{0, u32_max}),
            "--count: '08x' is not a decimal number from 0 to 4294967295");
}

}  // namespace
