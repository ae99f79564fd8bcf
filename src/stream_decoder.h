#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "range_estimator.h"
#include "source_sink.h"
#include "stream_position.h"

// Decodes the input stream incrementally, from chunks of any size, and feeds
// its values to a RangeEstimator as they arrive. A field split between two
// chunks is carried over, so chunk boundaries never matter.
class StreamDecoder {
 public:
  using Field = StreamPosition::Field;

  // Consumes the chunk. Once the reference has been decoded, done() is true
  // and the rest of the chunk, like any later one, is ignored.
  void feed(std::span<const unsigned char> chunk);

  [[nodiscard]] bool done() const { return field_ == Field::done; }

  // Meaningful once done().
  [[nodiscard]] const RangeEstimator& estimator() const { return estimator_; }
  [[nodiscard]] std::uint32_t reference() const { return reference_; }

  // Where decoding stands: what a short stream is reported with.
  [[nodiscard]] StreamPosition position() const {
    return {field_, value_count_, values_read_, partial_size_, bytes_fed_};
  }

 private:
  void complete_field(std::uint32_t field_value);

  Field field_ = Field::value_count;
  std::uint32_t value_count_ = 0;
  std::uint32_t values_read_ = 0;
  std::uint32_t reference_ = 0;
  std::uint64_t bytes_fed_ = 0;
  unsigned char partial_[4] = {};
  std::size_t partial_size_ = 0;
  RangeEstimator estimator_;
};

// Reads `input` through `buffer` into `decoder` until the stream is done or
// the input ended. Returns 0 or the errno value of a failed read; the
// decoder says whether the stream was complete.
int read_stream(ByteSource& input, std::span<unsigned char> buffer,
                StreamDecoder& decoder);
