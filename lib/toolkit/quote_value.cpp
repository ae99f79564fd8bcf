// Outside text made safe to show: escaped and quoted.
#include "toolkit/quote_value.h"

#include "standard_streams/escaped_byte.h"
#include "toolkit/utf8_character.h"

namespace {

// Escapes text in two ways: escape_bytes and quote_value go byte by byte through escape_byte,
// appending as many characters of the small buffer as it returns, while json_string decodes one
// UTF-8 character at a time.
void append_escaped(std::string& result, std::string_view text, bool quoting) {
  char shown[4];
  for (const char c : text) {
    result.append(shown,
                  escape_byte(static_cast<unsigned char>(c), quoting, shown));
  }
}

// \u00XX: how JSON shows a control character, or here a byte that is not
// UTF-8 (as the character of the same number).
void append_json_escape(std::string& result, unsigned code) {
  // Two digits suffice, since callers pass a single byte or a control character, at most 0xff:
  // 0x1b gives 1 and b.
  result += "\\u00";
  result += hex_digits[code >> 4 & 0xf];
  result += hex_digits[code & 0xf];
}

}  // namespace

std::string escape_bytes(std::string_view text) {
  std::string result;
  append_escaped(result, text, false);
  return result;
}

std::string quote_value(std::string_view text, std::size_t limit) {
  // The limit counts bytes before escaping, so 40 control bytes still show as 160 characters.
  const bool cut = text.size() > limit;
  std::string result = "'";
  append_escaped(result, cut ? text.substr(0, limit) : text, true);
  result += cut ? "'..." : "'";
  return result;
}

std::string json_string(std::string_view text) {
  std::string result = "\"";
  while (!text.empty()) {
    const Utf8Character character = decode_utf8(text);
    // Size 0 means no valid character starts here; dropping one byte lets decoding resume at the
    // next.
    if (character.size == 0) {
      append_json_escape(result, static_cast<unsigned char>(text[0]));
      text.remove_prefix(1);
      continue;
    }
    if (is_control_character(character.code)) {
      append_json_escape(result, static_cast<unsigned>(character.code));
    } else if (character.code == '"' || character.code == '\\') {
      result += '\\';
      result += static_cast<char>(character.code);
    } else {
      result.append(text.substr(0, character.size));
    }
    text.remove_prefix(character.size);
  }
  result += '"';
  return result;
}
