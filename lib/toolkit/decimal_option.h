// Options whose value is a decimal number within a range.
#pragma once

#include <cstdint>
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

// "from 1 to 1024" or "from 1 to --distinct": the range as messages and
// --help show it.
std::string range_text(const DecimalRange& range);

// The one way a decimal value is taken: `text`, one or more digits and
// nothing else (no sign, no blank, no base prefix; leading zeros are still
// decimal) within `range`, into `value`; otherwise the words "--count: '08x'
// is not a decimal number from 0 to 4294967295", naming the range really
// accepted, and `value` as it was.
Problem take_decimal(std::string_view option, std::string_view text,
                     const DecimalRange& range, std::uint64_t& value);
