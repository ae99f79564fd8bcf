// The straightforward reader range-estimate replaces: one buffered 4-byte
// fread per field. Kept to show what reading in blocks buys.
#include <cstdint>
#include <cstdio>

#include "src/range_estimator.h"
#include "src/stream_format.h"

namespace {
bool read_field(std::uint32_t& value) {
  unsigned char bytes[4];
  if (std::fread(bytes, 4, 1, stdin) != 1) {
    return false;
  }
  value = stream_format::load_u32le(bytes);
  return true;
}
}  // namespace

int main() {
  std::uint32_t value_count = 0;
  if (!read_field(value_count)) {
    return 1;
  }
  RangeEstimator estimator;
  estimator.start(value_count);
  for (std::uint32_t i = 0; i < value_count; ++i) {
    std::uint32_t value = 0;
    if (!read_field(value)) {
      return 1;
    }
    estimator.add(value);
  }
  std::uint32_t reference = 0;
  if (!read_field(reference)) {
    return 1;
  }
  std::printf("Out: %.2lf\nCorrect: %u\n", estimator.estimate(),
              static_cast<unsigned>(reference));
  return 0;
}
