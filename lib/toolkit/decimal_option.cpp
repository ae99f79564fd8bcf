// Decimal option values: parsed strictly, refused with a clear message.
#include "decimal_option.h"

#include <charconv>

#include "quote_value.h"

std::optional<std::uint64_t> parse_decimal(std::string_view text,
                                           DecimalRange range) {
  // from_chars takes no sign, blank or prefix and fails on empty text; it
  // stops at the first non-digit, so the whole text must be used.
  std::uint64_t value = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, 10);
  if (error != std::errc{} || stop != end || value < range.minimum ||
      value > range.maximum) {
    return std::nullopt;
  }
  return value;
}

std::string decimal_problem(std::string_view option, std::string_view text,
                            DecimalRange range) {
  return std::string(option) + ": " + quote_value(text) +
         " is not a decimal number from " + std::to_string(range.minimum) +
         " to " + std::to_string(range.maximum);
}
