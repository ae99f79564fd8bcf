#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "stream_format.h"
#include "stream_position.h"

// Reads standard input in large blocks and hands it out one 4-byte field at
// a time, carrying a field split between two reads.
class FieldReader {
 public:
  FieldReader();

  // The next field; false when the input ends first or a read fails.
  bool next(std::uint32_t& value) {
    if (end_ - next_ >= 4) {
      value = stream_format::load_u32le(buffer_.data() + next_);
      next_ += 4;
      return true;
    }
    return next_slow(value);
  }

  // The errno value of a failed read, or 0.
  [[nodiscard]] int error() const { return error_; }
  // Bytes of the field the input ended inside, 0 to 3.
  [[nodiscard]] std::size_t partial_size() const { return end_ - next_; }
  // Bytes of the fields handed out so far.
  [[nodiscard]] std::uint64_t bytes_taken() const { return consumed_ + next_; }
  // Bytes read from the input so far, including those not yet handed out.
  [[nodiscard]] std::uint64_t bytes_seen() const { return consumed_ + end_; }
  // Reads to the end of the input; returns how many bytes were left.
  std::uint64_t skip_to_end();

 private:
  bool next_slow(std::uint32_t& value);
  bool refill();

  std::vector<unsigned char> buffer_;
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  std::uint64_t consumed_ = 0;  // bytes before next_, over all reads
  int error_ = 0;
  bool at_end_ = false;
};

// Reads a whole stream: the count, each value in order (passed to
// on_value), and the reference. On a short stream or read error returns
// false, with `position` saying where the input ended.
struct StreamHeader {
  std::uint32_t value_count = 0;
  std::uint32_t reference = 0;
};

template <typename OnValue>
bool read_stream(FieldReader& reader, StreamHeader& header,
                 StreamPosition& position, OnValue&& on_value) {
  using Field = StreamPosition::Field;
  position = {Field::value_count, 0, 0, 0, 0};
  auto ended_early = [&] {
    position.partial_size = reader.partial_size();
    position.bytes_read = reader.bytes_seen();
    return false;
  };
  if (!reader.next(header.value_count)) {
    return ended_early();
  }
  position.value_count = header.value_count;
  position.field = Field::values;
  for (std::uint32_t i = 0; i < header.value_count; ++i) {
    std::uint32_t value = 0;
    if (!reader.next(value)) {
      position.values_read = i;
      return ended_early();
    }
    on_value(value);
  }
  position.values_read = header.value_count;
  position.field = Field::reference;
  if (!reader.next(header.reference)) {
    return ended_early();
  }
  position.field = Field::done;
  position.bytes_read = reader.bytes_taken();
  return true;
}
