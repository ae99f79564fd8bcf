#pragma once

// What encode's text reader must make of a text, written as plainly as
// possible, a line and a token at a time, and sharing no code with the
// parser: the text parser's tests and its fuzzer check it against this.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace text_model {

// What a reading of a whole text gives. After a problem: the values and
// lines read before it.
struct Reading {
  std::vector<std::uint32_t> values;
  std::optional<std::uint32_t> reference;
  std::string problem;  // empty when the text is good
};

constexpr std::uint64_t largest = 4294967295;

// Space, and tab to carriage return but for the line end.
inline bool is_blank(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r' && c != '\n');
}

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Decimal digits as a number, kept at largest + 1 once past largest.
inline std::uint64_t number(std::string_view digits) {
  std::uint64_t value = 0;
  for (const char c : digits) {
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > largest) {
      value = largest + 1;
    }
  }
  return value;
}

// A token as messages show it: its first 40 bytes in single quotes, bytes
// outside printable ASCII and the quote and backslash as \xNN, "..." after
// it when it was cut.
inline std::string quoted(std::string_view token) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string shown = "'";
  for (const char c : token.substr(0, 40)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && c != '\'' && c != '\\') {
      shown += c;
    } else {
      shown += "\\x";
      shown += hex[byte >> 4];
      shown += hex[byte & 0xf];
    }
  }
  shown += token.size() > 40 ? "'..." : "'";
  return shown;
}

// The digits of a line that is exactly `keyword`, digits, then only
// spaces, tabs and carriage returns; nothing if the line is not one.
inline std::optional<std::string_view> directive(std::string_view line,
                                                 std::string_view keyword) {
  if (!line.starts_with(keyword)) {
    return std::nullopt;
  }
  std::string_view rest = line.substr(keyword.size());
  std::size_t digits = 0;
  while (digits < rest.size() && is_digit(rest[digits])) {
    ++digits;
  }
  if (digits == 0) {
    return std::nullopt;
  }
  for (const char c : rest.substr(digits)) {
    if (c != ' ' && c != '\t' && c != '\r') {
      return std::nullopt;
    }
  }
  return rest.substr(0, digits);
}

inline Reading read(std::string_view text) {
  Reading reading;
  bool has_count = false;
  std::uint64_t count = 0;
  std::uint64_t count_line = 0;
  std::uint64_t reference_line = 0;
  auto fail = [&reading](std::uint64_t line, const std::string& what) {
    reading.problem = "line " + std::to_string(line) + ": " + what;
    return reading;
  };

  std::uint64_t line_number = 0;
  for (std::size_t start = 0; start <= text.size(); ++line_number) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    const std::uint64_t at = line_number + 1;

    if (line.starts_with('#')) {
      const std::optional<std::string_view> counted =
          directive(line, "# count ");
      const std::optional<std::string_view> referenced =
          directive(line, "# reference ");
      if (counted) {
        if (number(*counted) > largest) {
          return fail(at,
                      "'# count' takes a number from 0 to 4294967295; found " +
                          quoted(*counted));
        }
        if (has_count) {
          return fail(at, "a second '# count' line (the first is on line " +
                              std::to_string(count_line) + ")");
        }
        if (reading.reference) {
          return fail(at,
                      "'# count' after the '# reference' line; the count "
                      "comes before the values");
        }
        if (!reading.values.empty()) {
          return fail(at,
                      "'# count' after the first value; the count comes "
                      "before the values");
        }
        has_count = true;
        count = number(*counted);
        count_line = at;
      } else if (referenced) {
        if (number(*referenced) > largest) {
          return fail(at,
                      "'# reference' takes a number from 0 to 4294967295; "
                      "found " +
                          quoted(*referenced));
        }
        if (reading.reference) {
          return fail(at, "a second '# reference' line (the first is on line " +
                              std::to_string(reference_line) + ")");
        }
        reading.reference = static_cast<std::uint32_t>(number(*referenced));
        reference_line = at;
      }
      continue;  // the rest are comments
    }

    // Tokens between blanks, up to a '#' that starts a comment.
    std::size_t i = 0;
    for (;;) {
      while (i < line.size() && is_blank(line[i])) {
        ++i;
      }
      if (i == line.size() || line[i] == '#') {
        break;
      }
      const std::size_t first = i;
      while (i < line.size() && !is_blank(line[i]) && line[i] != '#') {
        ++i;
      }
      const std::string_view token = line.substr(first, i - first);
      // The token as far as its first byte that is neither a digit nor a
      // leading minus sign: what is read of it before the problem is told.
      for (std::size_t at_byte = 0; at_byte < token.size(); ++at_byte) {
        const bool sign = at_byte == 0 && token[0] == '-';
        if (!is_digit(token[at_byte]) && !sign) {
          return fail(at, quoted(token.substr(0, at_byte + 1)) +
                              " is not a decimal number");
        }
      }
      if (token == "-") {
        return fail(at, "'-' is not a decimal number");
      }
      if (token[0] == '-') {
        return fail(at, quoted(token) + " is negative; values are unsigned");
      }
      if (number(token) > largest) {
        return fail(at, quoted(token) + " is above 4294967295");
      }
      if (reading.reference) {
        return fail(at, "a value after the '# reference' line (line " +
                            std::to_string(reference_line) +
                            "); the reference comes after the last value");
      }
      reading.values.push_back(static_cast<std::uint32_t>(number(token)));
    }
  }

  if (has_count && count != reading.values.size()) {
    const std::size_t held = reading.values.size();
    reading.problem = "'# count " + std::to_string(count) + "' on line " +
                      std::to_string(count_line) + ", but the text holds " +
                      std::to_string(held) + (held == 1 ? " value" : " values");
  }
  return reading;
}

}  // namespace text_model
