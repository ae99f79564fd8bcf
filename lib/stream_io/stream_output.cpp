// Stream fields written through an OutputWriter.
#include "stream_io/stream_output.h"

#include <bit>

#include "src/stream_format.h"

void write_field(OutputWriter& out, std::uint32_t value) {
  unsigned char field[4];
  stream_format::store_u32le(value, field);
  out.write(field);
}

void write_fields(OutputWriter& out, std::span<const std::uint32_t> values) {
  if constexpr (std::endian::native == std::endian::little) {
    // Already as the stream has them: written as they are, a large run from
    // where it is, without a copy.
    out.write({reinterpret_cast<const unsigned char*>(values.data()),
               values.size_bytes()});
  } else {
    out.write_formatted(
        values.size(), 4, 0,
        [values](std::size_t first, std::size_t take, unsigned char* at) {
          for (std::size_t i = 0; i < take; ++i) {
            stream_format::store_u32le(values[first + i], at);
            at += 4;
          }
          return at;
        });
  }
}

int set_count(const OutputFile& file, std::uint32_t count) {
  unsigned char field[4];
  stream_format::store_u32le(count, field);
  return file.set(0, field);
}
