// Options whose value is one of a few names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "problem/problem.h"
#include "toolkit/decimal_option.h"

// A name of `choices` ending in ":X" ("clusters:C") takes a decimal number
// after its colon, within the option's range.
struct Choice {
  std::size_t index = 0;     // into the choices
  std::uint64_t number = 0;  // after the colon, for a name with ":X"
};

// "random, sorted, runs": the names as messages and --help show them.
std::string choices_text(std::span<const std::string_view> choices);

// The one way a choice is taken: `text` as one of `choices` into `choice`,
// or "--order: 'x' is not one of random, sorted, runs".
Problem take_choice(std::string_view option, std::string_view text,
                    std::span<const std::string_view> choices,
                    const DecimalRange& number_range, Choice& choice);
