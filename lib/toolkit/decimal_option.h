// Options whose value is a decimal number within a range.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "problem/problem.h"

// The values an option accepts, both ends included. When the greatest
// value comes from another option, `maximum_name` names it ("--distinct")
// and messages say that instead of the number.
struct DecimalRange {
  std::uint64_t minimum = 0;
  std::uint64_t maximum = UINT64_MAX;
  std::string_view maximum_name{};
};

// `text` as a decimal number within `range`: one or more digits and nothing
// else (no sign, no blank, no base prefix; leading zeros are still
// decimal). Empty on anything else, overflow included.
std::optional<std::uint64_t> parse_decimal(std::string_view text,
                                           const DecimalRange& range);

// Why `text` is not a value of `option`: "--count: '08x' is not a decimal
// number from 0 to 4294967295", naming the range really accepted.
std::string decimal_problem(std::string_view option, std::string_view text,
                            const DecimalRange& range);

// "from 1 to 1024" or "from 1 to --distinct": the range as messages and
// --help show it.
std::string range_text(const DecimalRange& range);

// The one way a decimal value is taken: `text` into `value`, or
// decimal_problem's words.
Problem take_decimal(std::string_view option, std::string_view text,
                     const DecimalRange& range, std::uint64_t& value);
