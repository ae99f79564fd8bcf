// How far a stream got: what a short stream's message is made from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "standard_streams/fixed_text.h"

// How far a reader has got through an input stream; where a short stream
// ended is reported from this.
struct StreamPosition {
  enum class Field : std::uint8_t { value_count, values, reference, done };

  Field field;                // the field being read
  std::uint32_t value_count;  // announced; 0 while field is value_count
  std::uint32_t values_read;
  std::size_t partial_size;  // bytes held of the field being read, 0 to 3
  std::uint64_t bytes_read;
};

// Why a stream that ended at `position` is too short: what range-estimate
// and the tools say of it.
FixedText truncated_input_text(const StreamPosition& position);
