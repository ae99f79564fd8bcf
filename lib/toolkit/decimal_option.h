// Decimal option values for CLI11: parsed strictly, refused clearly.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

// `text` as a decimal number from 0 to `maximum`: one or more digits and
// nothing else (no sign, no blank, no base prefix; leading zeros are still
// decimal). Empty on anything else, overflow included.
std::optional<std::uint64_t> parse_decimal(std::string_view text,
                                           std::uint64_t maximum);

// Why `text` is not a value of `option`: "--count: '08x' is not a decimal
// number from 0 to 4294967295".
std::string decimal_problem(std::string_view option, std::string_view text,
                            std::uint64_t maximum);

// Adds `name` to `app` as an option whose value parse_decimal reads into
// `target`, from 0 to `maximum`. A bad value is a CLI11 validation error
// with decimal_problem's text.
template <class Unsigned>
CLI::Option* add_decimal_option(
    CLI::App& app, const std::string& name, Unsigned& target,
    const std::string& description,
    std::uint64_t maximum = std::numeric_limits<Unsigned>::max()) {
  static_assert(std::numeric_limits<Unsigned>::is_integer &&
                !std::numeric_limits<Unsigned>::is_signed);
  CLI::Option* option = app.add_option_function<std::string>(
      name,
      [&target, name, maximum](const std::string& text) {
        const std::optional<std::uint64_t> value = parse_decimal(text, maximum);
        if (!value) {
          throw CLI::ValidationError(decimal_problem(name, text, maximum));
        }
        target = static_cast<Unsigned>(*value);
      },
      description);
  return option->type_name("N");
}
