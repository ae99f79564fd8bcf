// StreamDecoder: the stream's fields from blocks of any size.
#include "stream_decoder.h"

#include <algorithm>
#include <cstring>

#include "scan_values.h"
#include "stream_format.h"

using stream_format::field_size;

void StreamDecoder::feed(std::span<const unsigned char> chunk) {
  const unsigned char* next = chunk.data();
  std::size_t left = chunk.size();
  // Counted before any decoding, so bytes left over after the reference or a stop are still
  // included in position().
  bytes_fed_ += left;

  while (left > 0 && field_ != Field::done && !stopped_) {
    // The header, the reference, a field split across chunks and the tail
    // of a chunk go byte-wise through partial_; everything else goes
    // straight from the chunk to the vectorised scan.
    if (field_ != Field::values || partial_size_ > 0 || left < field_size) {
      // Takes only what the field still lacks: with 3 bytes held and 10 left, 1 byte completes it
      // and 9 remain.
      const std::size_t take = std::min(field_size - partial_size_, left);
      std::memcpy(partial_ + partial_size_, next, take);
      partial_size_ += take;
      next += take;
      left -= take;
      if (partial_size_ == field_size) {
        // Only the size is reset: complete_field() may still hand the four bytes in partial_ to
        // the sink.
        partial_size_ = 0;
        complete_field(stream_format::load_u32le(partial_));
      }
      continue;
    }

    const std::uint32_t remaining = value_count_ - values_read_;
    // The minimum is taken in 64 bits, before narrowing, and the cap keeps the reference out of
    // the scan: with 40 bytes left and 3 values to come, whole is 3 and 28 bytes remain.
    const auto whole = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(left / field_size, remaining));
    if (estimating_) {
      scan_values(next, whole, estimator_);
    }
    if (sink_ != nullptr) {
      sink_->take(next, whole);
    }
    values_read_ += whole;
    next += std::size_t{whole} * field_size;
    left -= std::size_t{whole} * field_size;
    if (values_read_ == value_count_) {
      field_ = Field::reference;
    }
  }
}

void StreamDecoder::complete_field(std::uint32_t field_value) {
  switch (field_) {
    case Field::value_count:
      value_count_ = field_value;
      estimator_.start(value_count_);
      // A count of 0 must skip Field::values, where a reference split between chunks would be
      // taken for a value.
      field_ = value_count_ == 0 ? Field::reference : Field::values;
      stopped_ = sink_ != nullptr && !sink_->start(value_count_);
      break;
    case Field::values:
      if (estimating_) {
        estimator_.add(field_value);
      }
      if (sink_ != nullptr) {
        sink_->take(partial_, 1);
      }
      if (++values_read_ == value_count_) {
        field_ = Field::reference;
      }
      break;
    case Field::reference:
      reference_ = field_value;
      field_ = Field::done;
      break;
    case Field::done:
      break;
  }
}

// Holds only once done(): earlier, the unsigned difference can wrap.
std::uint64_t StreamDecoder::trailing_bytes() const {
  return bytes_fed_ - stream_format::minimum_size(value_count_);
}

// `buffer` must not be empty, as a read of 0 bytes is taken for the end of input.
int read_stream(ByteSource& input, std::span<unsigned char> buffer,
                StreamDecoder& decoder) {
  while (!decoder.done() && !decoder.stopped()) {
    const ReadResult read = input.read(buffer);
    if (read.error != 0 || read.size == 0) {
      return read.error;
    }
    decoder.feed(buffer.first(read.size));
  }
  return 0;
}

int read_trailing_bytes(ByteSource& input, std::span<unsigned char> buffer,
                        StreamDecoder& decoder) {
  // Runs to the end of input whatever the decoder's state; once it is done, feed() only counts.
  for (;;) {
    const ReadResult read = input.read(buffer);
    if (read.error != 0 || read.size == 0) {
      return read.error;
    }
    decoder.feed(buffer.first(read.size));
  }
}

// With 3 values the stream takes 20 bytes and values_end is 16: a length of 18 is 2 bytes into the
// reference, while 11 leaves 7 bytes of values, 1 whole value and 3 bytes of the next.
StreamPosition position_after(std::uint32_t value_count, std::uint64_t length) {
  using Field = StreamPosition::Field;
  const std::uint64_t values_end =
      stream_format::minimum_size(value_count) - field_size;
  if (length >= stream_format::minimum_size(value_count)) {
    return {Field::done, value_count, value_count, 0, length};
  }
  if (length >= values_end) {
    return {Field::reference, value_count, value_count,
            static_cast<std::size_t>(length - values_end), length};
  }
  const std::uint64_t in_values = length - field_size;
  return {value_count == 0 ? Field::reference : Field::values, value_count,
          static_cast<std::uint32_t>(in_values / field_size),
          static_cast<std::size_t>(in_values % field_size), length};
}
