// RangeEstimator: the one-pass, constant-space range estimate.
#pragma once

#include <cstdint>

// One-pass, constant-space summary of a stream of unsigned 32-bit values: the
// least value, the greatest value and how many values were added. Its estimate
// is the smaller of that count and the width of [minimum, maximum], so it never
// exceeds the number of values and never falls below the number of distinct
// values among them.
//
// Everything is inline so that a loop calling add() compiles to a tight,
// vectorisable reduction.
struct RangeEstimator {
  std::uint32_t minimum = UINT32_MAX;
  std::uint32_t maximum = 0;
  std::uint32_t seen = 0;

  // The announced count is not needed by this estimator; it is part of the
  // interface so that other estimators can size themselves.
  constexpr void start(std::uint32_t /*expected*/) {
    minimum = UINT32_MAX;
    maximum = 0;
    seen = 0;
  }

  constexpr void add(std::uint32_t value) {
    minimum = value < minimum ? value : minimum;
    maximum = value > maximum ? value : maximum;
    ++seen;  // wraps at 2^32, like every value field
  }

  // The width is counted in 64 bits: a stream holding both 0 and UINT32_MAX
  // spans 2^32 values, which does not fit in 32. Before any add() the width
  // is far above zero and the estimate is seen, that is 0.
  [[nodiscard]] constexpr double estimate() const {
    const std::uint64_t width =
        std::uint64_t{maximum} + 1 - std::uint64_t{minimum};
    return static_cast<double>(seen <= width ? std::uint64_t{seen} : width);
  }
};
