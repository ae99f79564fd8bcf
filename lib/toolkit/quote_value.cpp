// Outside text made safe to show: escaped and quoted.
#include "quote_value.h"

#include "standard_streams/escaped_byte.h"

namespace {

void append_escaped(std::string& result, std::string_view text, bool quoting) {
  char shown[4];
  for (const char c : text) {
    result.append(shown,
                  escape_byte(static_cast<unsigned char>(c), quoting, shown));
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
