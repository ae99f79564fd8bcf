// The hot loop: one block of values into the estimator.
#pragma once

#include <cstddef>

#include "range_estimator.h"
#include "stream_format.h"

// The one loop body behind every scan variant; each variant compiles it for
// its own instruction set.
//
// The estimator is copied to a local first: `bytes` may alias anything, so
// updating the caller's fields in place would force a store per value and
// keep the loop from vectorising.
[[gnu::always_inline]] inline void scan_loop(const unsigned char* bytes,
                                             std::size_t count,
                                             RangeEstimator& estimator) {
  RangeEstimator local = estimator;
  for (std::size_t i = 0; i < count; ++i) {
    local.add(stream_format::load_u32le(bytes + i * stream_format::field_size));
  }
  estimator = local;
}
