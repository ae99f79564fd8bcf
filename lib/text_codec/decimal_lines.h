// Values written to an OutputWriter as decimal text, one a line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "decimal_digits.h"
#include "output_writer.h"
#include "stream_format.h"

// Each value in decimal on a line of its own.
inline void write_decimal_lines(OutputWriter& out,
                                std::span<const std::uint32_t> values) {
  out.write_formatted(
      values.size(), decimal_digits::longest_line, decimal_digits::line_room,
      [values](std::size_t first, std::size_t take, unsigned char* at) {
        for (const std::uint32_t value : values.subspan(first, take)) {
          at = decimal_digits::write_line(value, at);
        }
        return at;
      });
}

// The same for `count` values as a stream holds them, 4 bytes each, least
// significant first.
inline void write_encoded_decimal_lines(OutputWriter& out,
                                        const unsigned char* bytes,
                                        std::size_t count) {
  out.write_formatted(
      count, decimal_digits::longest_line, decimal_digits::line_room,
      [bytes](std::size_t first, std::size_t take, unsigned char* at) {
        return decimal_digits::write_encoded_lines(
            bytes + first * stream_format::field_size, take, at);
      });
}
