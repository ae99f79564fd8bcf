#include "quote_value.h"

namespace {

// Bytes outside printable ASCII become \xNN; so do the quote and the
// backslash when `quoting`, so that a quoted value reads back unambiguously.
void append_escaped(std::string& result, std::string_view text, bool quoting) {
  static constexpr char digits[] = "0123456789abcdef";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool special = c == '\\' || c == '\'';
    if (byte >= 0x20 && byte < 0x7f && !(quoting && special)) {
      result += c;
    } else {
      result += "\\x";
      result += digits[byte >> 4];
      result += digits[byte & 0xf];
    }
  }
}

}  // namespace

std::string escape_bytes(std::string_view text) {
  std::string result;
  append_escaped(result, text, false);
  return result;
}

std::string quote_value(std::string_view text, std::size_t limit) {
  const bool cut = text.size() > limit;
  std::string result = "'";
  append_escaped(result, cut ? text.substr(0, limit) : text, true);
  result += cut ? "'..." : "'";
  return result;
}
