// The scan variants: the hot loop, plain and vector builds.
#pragma once

#include <cstddef>
#include <span>

#include "range_estimator.h"

// The hot loop: decodes `count` consecutive little-endian values starting at
// `bytes` and adds them to `estimator` in order.
using ScanFunction = void (*)(const unsigned char* bytes, std::size_t count,
                              RangeEstimator& estimator);

// The fastest variant this CPU can run, chosen on the first call.
void scan_values(const unsigned char* bytes, std::size_t count,
                 RangeEstimator& estimator);

// The variant built for the baseline CPU; runs everywhere.
void scan_values_plain(const unsigned char* bytes, std::size_t count,
                       RangeEstimator& estimator);

struct ScanVariant {
  const char* name;
  ScanFunction function;
  bool (*supported)();  // whether this CPU can run it
};

// Every variant built into this binary, plain first, fastest last. Tests run
// each supported one against the plain loop.
std::span<const ScanVariant> scan_variants();
