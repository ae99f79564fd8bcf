// Decimal options: strict digits, both ends of the range, the message.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/decimal_option.h"

namespace {

constexpr std::uint64_t u32_max = 4294967295;
constexpr std::uint64_t u64_max = 18446744073709551615ULL;

// The value taken, or nothing when the text is refused.
std::optional<std::uint64_t> taken(std::string_view text,
                                   const DecimalRange& range) {
  std::uint64_t value = 0;
  if (take_decimal("--n", text, range, value)) {
    return std::nullopt;
  }
  return value;
}

std::string refusal(std::string_view option, std::string_view text,
                    const DecimalRange& range) {
  std::uint64_t value = 7;
  const Problem problem = take_decimal(option, text, range, value);
  EXPECT_EQ(value, 7U) << "a refused value leaves the target alone";
  return problem.text();
}

struct DecimalCase {
  const char* text;
  std::uint64_t maximum;
  std::optional<std::uint64_t> expected;
};

TEST(TakeDecimal, TakesPlainDecimalDigitsOnly) {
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
    EXPECT_EQ(taken(c.text, DecimalRange{0, c.maximum}), c.expected) << c.text;
  }
}

// The range's both ends are taken, and the message names the range really
// accepted, not 0 to the maximum.
TEST(TakeDecimal, TakesAMinimumToo) {
  const DecimalRange jobs{1, 1024};
  EXPECT_EQ(taken("0", jobs), std::nullopt);
  EXPECT_EQ(taken("1", jobs), 1U);
  EXPECT_EQ(taken("1024", jobs), 1024U);
  EXPECT_EQ(taken("1025", jobs), std::nullopt);
  EXPECT_EQ(refusal("--jobs", "0", jobs),
            "--jobs: '0' is not a decimal number from 1 to 1024");
}

// A range whose end is another option's value is named by that option.
TEST(TakeDecimal, ProblemNamesTheOptionThatEndsTheRange) {
  EXPECT_EQ(refusal("--layout clusters:C", "0", {1, 9, "--distinct"}),
            "--layout clusters:C: '0' is not a decimal number from 1 to "
            "--distinct");
}

TEST(TakeDecimal, ProblemNamesOptionValueAndRange) {
  EXPECT_EQ(refusal("--count", "08x", DecimalRange{0, u32_max}),
            "--count: '08x' is not a decimal number from 0 to 4294967295");
}

}  // namespace
