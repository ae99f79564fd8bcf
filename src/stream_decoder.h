// StreamDecoder: the stream's fields from blocks of any size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "range_estimator.h"
#include "source_sink.h"
#include "stream_position.h"

// What a program that needs the values themselves, not only their range,
// gives the decoder: it sees every value, in order, in runs of any length.
class ValueSink {
 public:
  // The count has been decoded; called once, before any value. Returning
  // false stops the decoder there (stopped() becomes true).
  virtual bool start(std::uint32_t value_count) = 0;
  // `count` consecutive values, 4 bytes each, least significant first.
  virtual void take(const unsigned char* bytes, std::size_t count) = 0;

 protected:
  ~ValueSink() = default;
};

// The block range-estimate reads a whole stream through (range-characterize
// too; u32stream reads its own sizes): large enough that system calls cost
// little beside the scan, small enough to stay in L2 between the kernel's
// copy and the scan and to keep resident memory small. bench/run.sh's 1 GiB
// stream in the page cache is the case that sets it.
inline constexpr std::size_t read_block_size = std::size_t{1} << 18;

// Decodes the input stream incrementally, from chunks of any size, and feeds
// its values to a RangeEstimator, and to a ValueSink if one is given, as
// they arrive. A field split between two chunks is carried over, so chunk
// boundaries never matter.
class StreamDecoder {
 public:
  using Field = StreamPosition::Field;

  // Whether the values also go to the estimator: a program that needs only
  // the values themselves leaves the range out, and the scan with it.
  enum class Range { estimated, left_out };

  StreamDecoder() = default;
  explicit StreamDecoder(ValueSink& sink, Range range = Range::estimated)
      : sink_(&sink), estimating_(range == Range::estimated) {}

  // Consumes the chunk. Once the reference has been decoded, done() is true
  // and the rest of the chunk, like any later one, is ignored but counted.
  void feed(std::span<const unsigned char> chunk);

  [[nodiscard]] bool done() const { return field_ == Field::done; }
  // The sink refused the stream at its count; nothing more is decoded.
  [[nodiscard]] bool stopped() const { return stopped_; }

  // Meaningful once done(), with the range estimated.
  [[nodiscard]] const RangeEstimator& estimator() const { return estimator_; }
  [[nodiscard]] std::uint32_t reference() const { return reference_; }
  // Bytes fed after the reference.
  [[nodiscard]] std::uint64_t trailing_bytes() const;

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
  ValueSink* sink_ = nullptr;
  bool estimating_ = true;
  bool stopped_ = false;
};

// Reads `input` through `buffer` into `decoder` until the stream is done,
// the decoder stopped, or the input ended. Returns 0 or the errno value of a
// failed read; the decoder says whether the stream was complete.
int read_stream(ByteSource& input, std::span<unsigned char> buffer,
                StreamDecoder& decoder);

// Reads what `input` holds after the stream, feeding it to `decoder`, which
// counts it. Returns 0 or the errno value of a failed read.
int read_trailing_bytes(ByteSource& input, std::span<unsigned char> buffer,
                        StreamDecoder& decoder);

// Where a decoder fed `length` bytes of a stream that announces
// `value_count` values stands, `length` being at least 4: what a stream cut
// short at `length` is reported with before any of it is read.
StreamPosition position_after(std::uint32_t value_count, std::uint64_t length);
