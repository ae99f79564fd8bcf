#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// `text` in single quotes, safe to print on a terminal whatever it holds:
// bytes outside printable ASCII (and the quote and backslash themselves)
// become \xNN, a NUL does not end it, and past `limit` bytes it is cut and
// marked with "...", so a huge token costs no more than a short one.
std::string quote_value(std::string_view text, std::size_t limit = 40);
