#include "quote_value.h"

std::string quote_value(std::string_view text, std::size_t limit) {
  static constexpr char digits[] = "0123456789abcdef";
  const bool cut = text.size() > limit;
  if (cut) {
    text = text.substr(0, limit);
  }
  std::string result = "'";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && c != '\'' && c != '\\') {
      result += c;
    } else {
      result += "\\x";
      result += digits[byte >> 4];
      result += digits[byte & 0xf];
    }
  }
  result += cut ? "'..." : "'";
  return result;
}
