// Options whose value is a decimal number within a range.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

// The values an option accepts, both ends included.
struct DecimalRange {
  std::uint64_t minimum;
  std::uint64_t maximum;
};

// `text` as a decimal number within `range`: one or more digits and nothing
// else (no sign, no blank, no base prefix; leading zeros are still
// decimal). Empty on anything else, overflow included.
std::optional<std::uint64_t> parse_decimal(std::string_view text,
                                           DecimalRange range);
inline std::optional<std::uint64_t> parse_decimal(std::string_view text,
                                                  std::uint64_t maximum) {
  return parse_decimal(text, DecimalRange{0, maximum});
}

// Why `text` is not a value of `option`: "--count: '08x' is not a decimal
// number from 0 to 4294967295", naming the range really accepted.
std::string decimal_problem(std::string_view option, std::string_view text,
                            DecimalRange range);
inline std::string decimal_problem(std::string_view option,
                                   std::string_view text,
                                   std::uint64_t maximum) {
  return decimal_problem(option, text, DecimalRange{0, maximum});
}

// Adds `name` to `app` as an option whose value parse_decimal reads into
// `target`, within `range` (by default every value of the type). A bad
// value, an empty one included, is a CLI11 validation error with
// decimal_problem's text.
template <class Unsigned>
CLI::Option* add_decimal_option(CLI::App& app, const std::string& name,
                                Unsigned& target,
                                const std::string& description,
                                DecimalRange range = {
                                    0, std::numeric_limits<Unsigned>::max()}) {
  static_assert(std::numeric_limits<Unsigned>::is_integer &&
                !std::numeric_limits<Unsigned>::is_signed);
  CLI::Option* option = app.add_option_function<std::string>(
      name,
      [&target, name, range](const std::string& text) {
        const std::optional<std::uint64_t> value = parse_decimal(text, range);
        if (!value) {
          throw CLI::ValidationError(decimal_problem(name, text, range));
        }
        target = static_cast<Unsigned>(*value);
      },
      description);
  return option->type_name("N");
}
