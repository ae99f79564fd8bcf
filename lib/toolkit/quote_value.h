// Outside text made safe to show: escaped and quoted.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// `text` made safe to print on a terminal whatever it holds: bytes outside
// printable ASCII become \xNN; a NUL does not end it. For text that already
// quotes its values with quote_value.
std::string escape_bytes(std::string_view text);

// `text` in single quotes, escaped as above and with the quote and the
// backslash themselves as \x27 and \x5c; past `limit` bytes it is cut and
// marked with "...", so a huge token costs no more than a short one.
std::string quote_value(std::string_view text, std::size_t limit = 40);

// `text` as a JSON string, in double quotes: valid UTF-8 stays as it is,
// except that the quote and the backslash are \" and \\ and every control
// character (below U+0020, U+007F, U+0080 to U+009F) is \u00XX; each byte
// that is not part of valid UTF-8 is \u00XX too, the character of the same
// number, so that any bytes at all give valid JSON in valid UTF-8. Never cut.
std::string json_string(std::string_view text);
