// The stream format: its fields, their sizes, little-endian decoding.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The input stream: unsigned 32-bit fields, least significant byte first, with
// no header, alignment or padding.
//
//   offset      size   field
//   0           4      value_count  N, 0 to 4294967295
//   4           4 * N  values       fed to the estimator in this order
//   4 + 4 * N   4      reference    printed unchanged after "Correct: "
//
// A well-formed stream is at least 8 + 4 * N bytes; bytes after the reference
// are ignored.
namespace stream_format {

inline constexpr std::size_t field_size = 4;

// Decodes one field. memcpy keeps the load free of alignment and aliasing
// assumptions; compilers turn it into a single (vector) load.
inline std::uint32_t load_u32le(const unsigned char* bytes) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes, sizeof value);
  if constexpr (std::endian::native == std::endian::big) {
    value = ((value & 0xFFU) << 24) | ((value & 0xFF00U) << 8) |
            ((value >> 8) & 0xFF00U) | (value >> 24);
  }
  return value;
}

// Encodes one field; the inverse of load_u32le.
inline void store_u32le(std::uint32_t value, unsigned char* bytes) {
  bytes[0] = static_cast<unsigned char>(value);
  bytes[1] = static_cast<unsigned char>(value >> 8);
  bytes[2] = static_cast<unsigned char>(value >> 16);
  bytes[3] = static_cast<unsigned char>(value >> 24);
}

// The least length of a stream announcing value_count values.
constexpr std::uint64_t minimum_size(std::uint32_t value_count) {
  return 2 * field_size + field_size * std::uint64_t{value_count};
}

}  // namespace stream_format
