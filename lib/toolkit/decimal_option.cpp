// Decimal option values: parsed strictly, refused with a clear message.
#include "toolkit/decimal_option.h"

#include <charconv>

#include "toolkit/quote_value.h"

std::string range_text(const DecimalRange& range) {
  return "from " + std::to_string(range.minimum) + " to " +
         (range.maximum_name.empty() ? std::to_string(range.maximum)
                                     : std::string(range.maximum_name));
}

Problem take_decimal(std::string_view option, std::string_view text,
                     const DecimalRange& range, std::uint64_t& value) {
  // from_chars takes no sign, blank or prefix and fails on empty text; it
  // stops at the first non-digit, so the whole text must be used.
  std::uint64_t taken = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, taken, 10);
  if (error != std::errc{} || stop != end || taken < range.minimum ||
      taken > range.maximum) {
    return Problem(std::string(option) + ": " + quote_value(text) +
                   " is not a decimal number " + range_text(range));
  }
  value = taken;
  return {};
}
