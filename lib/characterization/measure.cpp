// One stream measured: the estimate against its reference.
#include "characterization/measure.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "src/stream_format.h"

// Measuring pulls one stream through the decoder: measure_stream has read_stream take bytes from a
// ByteSource by way of the caller's buffer, then copies the outcome from the decoder and its
// estimator. The source is either a stream made as it is read, whose progress is the single
// counter next_field_, or an open C file. Both report a read as a size and an errno value, 0 for
// no error.
int measure_stream(ByteSource& input, std::span<unsigned char> buffer,
                   StreamDecoder& decoder, Measurement& measurement) {
  const int error = read_stream(input, buffer, decoder);
  // A stream that fails or ends early leaves `measurement` untouched, and an early end still
  // returns 0, so callers must check decoder.done() too.
  if (error == 0 && decoder.done()) {
    const RangeEstimator& estimator = decoder.estimator();
    measurement = {decoder.position().value_count, estimator.minimum,
                   estimator.maximum, estimator.estimate(),
                   decoder.reference()};
  }
  return error;
}

// A batch of values is 256 KiB, the block range-estimate reads.
GeneratedStream::GeneratedStream(const GenerateOptions& options,
                                 std::span<std::uint32_t> room)
    : options_(options), generator_(options) {
  if (room.empty()) {
    own_room_.resize(std::min<std::size_t>(batch_values, options.count));
    room = own_room_;
  }
  values_ = room.first(std::min(room.size(), batch_values));
}

ReadResult GeneratedStream::read(std::span<unsigned char> into) {
  using stream_format::field_size;
  using stream_format::store_u32le;
  // Fields run from 0 to count + 1, in 64 bits so that the largest count does not wrap. With a
  // count of 3, field 0 is the count, 1 to 3 are values and 4 is the reference.
  const std::uint64_t last_field = std::uint64_t{options_.count} + 1;
  unsigned char* out = into.data();
  std::size_t room = into.size() / field_size;
  while (room > 0 && next_field_ <= last_field) {
    if (next_field_ == 0 || next_field_ == last_field) {
      store_u32le(next_field_ == 0 ? options_.count : options_.distinct, out);
      out += field_size;
      --room;
      ++next_field_;
      continue;
    }
    const auto first = static_cast<std::uint32_t>(next_field_ - 1);
    const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(
        {room, values_.size(), std::uint64_t{options_.count} - first}));
    const std::span<std::uint32_t> batch = std::span(values_).first(take);
    generator_.fill(first, batch);
    // Memory order is the stream's order on little-endian machines.
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(out, batch.data(), batch.size_bytes());
      out += batch.size_bytes();
    } else {
      for (const std::uint32_t value : batch) {
        store_u32le(value, out);
        out += field_size;
      }
    }
    room -= take;
    next_field_ += take;
  }
  return {static_cast<std::size_t>(out - into.data()), 0};
}

ReadResult FileStream::read(std::span<unsigned char> into) {
  // Cleared so that an older error is not taken for this read's; EIO serves when fread fails
  // without setting errno.
  errno = 0;
  const std::size_t size = std::fread(into.data(), 1, into.size(), file_);
  // A read that got some bytes before failing returns them with no error; only one that got none
  // reports it.
  if (size == 0 && std::ferror(file_) != 0) {
    return {0, errno != 0 ? errno : EIO};
  }
  return {size, 0};
}
