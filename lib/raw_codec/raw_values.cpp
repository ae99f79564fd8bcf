// Raw arrays of values: their length check and their block reader.
#include "raw_codec/raw_values.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

#include "src/stream_format.h"
#include "standard_streams/shared_messages.h"

namespace raw_values {

// The remainder is tested first, so the count test sees whole values: 10 bytes give 2 values with
// 2 left over and fail here, while 0 bytes pass as an empty array.
Problem check_length(std::uint64_t length) {
  const std::uint64_t values = length / stream_format::field_size;
  const std::uint64_t left_over = length % stream_format::field_size;
  char text[200];
  if (left_over != 0) {
    std::snprintf(
        text, sizeof text,
        "raw input is %llu byte%s, not a whole number of 4-byte "
        "values (%llu byte%s left over)",
        static_cast<unsigned long long>(length), length == 1 ? "" : "s",
        static_cast<unsigned long long>(left_over), left_over == 1 ? "" : "s");
    return Problem(text);
  }
  if (values > most_values) {
    std::snprintf(text, sizeof text,
                  "raw input is %llu bytes, %llu values, but a stream holds "
                  "at most %llu",
                  static_cast<unsigned long long>(length),
                  static_cast<unsigned long long>(values),
                  static_cast<unsigned long long>(most_values));
    return Problem(text);
  }
  return {};
}

}  // namespace raw_values

// A block size of 0 becomes 1, since next() needs room for one whole value to finish its loop.
RawValueReader::RawValueReader(ByteSource& source, std::size_t block_values)
    : source_(source), block_(block_values > 0 ? block_values : 1) {}

Problem RawValueReader::next(std::span<const std::uint32_t>& values) {
  values = {};
  if (problem_) {
    return problem_;
  }
  // The bytes of the values are read in place and decoded there.
  auto* const bytes = reinterpret_cast<unsigned char*>(block_.data());
  const std::size_t capacity = block_.size() * stream_format::field_size;
  // The split value's bytes sit just past the values handed out last time, so this move needs the
  // old whole_ and must come before its reset. It overwrites the span the caller got.
  if (partial_ > 0) {
    std::memmove(bytes, bytes + whole_ * stream_format::field_size, partial_);
  }
  whole_ = 0;
  std::size_t filled = partial_;
  // A read may end inside the first value; read on until one is whole.
  while (filled < stream_format::field_size) {
    // filled is below 4 and capacity at least 4, so the request is never empty and a read of 0
    // bytes can mean the end of input.
    const ReadResult read = source_.read({bytes + filled, capacity - filled});
    if (read.error != 0) {
      problem_ = Problem(std::string(read_error_text(read.error).view()));
      return problem_;
    }
    if (read.size == 0) {
      partial_ = filled;
      // Earlier blocks took whole values, so bytes_read_ leaves the same remainder as partial_ and
      // check_length words the error. With nothing left over, problem_ is still empty and the end
      // is a success.
      if (partial_ > 0) {
        problem_ = raw_values::check_length(bytes_read_);
      }
      return problem_;
    }
    filled += read.size;
    bytes_read_ += read.size;
  }
  if (bytes_read_ / stream_format::field_size > raw_values::most_values) {
    // The exact length is not known, and is not waited for.
    char text[160];
    std::snprintf(text, sizeof text,
                  "raw input holds more than %llu values, the most a stream "
                  "holds",
                  static_cast<unsigned long long>(raw_values::most_values));
    problem_ = Problem(text);
    return problem_;
  }
  // With 10 bytes filled, 2 values go out and 2 bytes wait at offset 8 for the next call.
  whole_ = filled / stream_format::field_size;
  partial_ = filled % stream_format::field_size;
  if constexpr (std::endian::native != std::endian::little) {
    // Decoding in place works because each value is loaded from its own four bytes before they are
    // overwritten.
    for (std::size_t i = 0; i < whole_; ++i) {
      block_[i] =
          stream_format::load_u32le(bytes + i * stream_format::field_size);
    }
  }
  values = {block_.data(), whole_};
  return {};
}
