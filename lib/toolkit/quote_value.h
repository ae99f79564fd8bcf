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
