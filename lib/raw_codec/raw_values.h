// Plain arrays of unsigned 32-bit values, read from any ByteSource.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "problem/problem.h"
#include "src/source_sink.h"

// A raw array is values of 4 bytes each, least significant byte first,
// with nothing before, between or after them: what numpy writes with
// a.astype('<u4').tofile(f) and reads with numpy.fromfile(f, '<u4').
namespace raw_values {

// The most values a stream's count can announce.
inline constexpr std::uint64_t most_values = UINT32_MAX;

// Whether `length` bytes are a raw array that fits in one stream: a whole
// number of values, no more of them than a count can announce.
Problem check_length(std::uint64_t length);

}  // namespace raw_values

// Reads a raw array from `source` in blocks of whole values; a value split
// between two reads is carried over, so read sizes never matter. Stops
// with a problem as soon as the input holds more values than a stream can
// count, without reading on.
class RawValueReader {
 public:
  // Blocks of up to `block_values` values (at least 1).
  explicit RawValueReader(ByteSource& source,
                          std::size_t block_values = default_block_values);

  // The next values, decoded, into `values`; they stay good until the next
  // call. Empty at the end of the input, and on a problem, which every
  // later call returns again.
  Problem next(std::span<const std::uint32_t>& values);

  // 4 MiB: few system calls, and a block still fits the shared cache.
  static constexpr std::size_t default_block_values = std::size_t{1} << 20;

 private:
  ByteSource& source_;
  std::vector<std::uint32_t> block_;
  std::size_t whole_ = 0;    // values handed out by the last next()
  std::size_t partial_ = 0;  // bytes of a split value, after them
  std::uint64_t bytes_read_ = 0;
  Problem problem_;
};
