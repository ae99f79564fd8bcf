/*
 * Refills one buffer from standard input, moving a split field's bytes to the front so that next()
 * finds its four bytes side by side.
 */
#include "field_reader.h"

#include <cstring>

#include "platform.h"

namespace {
constexpr std::size_t block_size = std::size_t{1} << 20;
}  // namespace

// The 4 spare bytes leave room for a whole block behind the kept ones.
FieldReader::FieldReader() : buffer_(block_size + 4) {}

bool FieldReader::refill() {
  if (at_end_ || error_ != 0) {
    return false;
  }
  // Keep the 0 to 3 bytes of a split field at the front of the buffer.
  const std::size_t kept = end_ - next_;
  std::memmove(buffer_.data(), buffer_.data() + next_, kept);
  // Added before next_ is cleared, so bytes_taken() and bytes_seen() come out the same across the
  // move.
  consumed_ += next_;
  next_ = 0;
  end_ = kept;
  const ReadResult read = platform::read_standard_input(
      std::span(buffer_).subspan(kept, block_size));
  if (read.error != 0) {
    error_ = read.error;
    return false;
  }
  if (read.size == 0) {
    at_end_ = true;
    return false;
  }
  end_ += read.size;
  return true;
}

bool FieldReader::next_slow(std::uint32_t& value) {
  while (end_ - next_ < 4) {
    if (!refill()) {
      return false;
    }
  }
  return next(value);
}

std::uint64_t FieldReader::skip_to_end() {
  std::uint64_t left = end_ - next_;
  next_ = end_;
  while (refill()) {
    left += end_ - next_;
    next_ = end_;
  }
  return left;
}
