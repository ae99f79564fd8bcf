// The scan variants: the hot loop, plain and vector builds.
#pragma once

#include <cstddef>
#include <span>

#include "cpu_dispatch/cpu_dispatch.h"
#include "range_estimator.h"

// The hot loop: decodes `count` consecutive little-endian values starting at
// `bytes` and adds them to `estimator` in order.
using ScanFunction = void (*)(const unsigned char* bytes, std::size_t count,
                              RangeEstimator& estimator);

// The fastest variant this CPU can run, chosen on each call (a block).
void scan_values(const unsigned char* bytes, std::size_t count,
                 RangeEstimator& estimator);

// The variant built for the baseline CPU; runs everywhere.
void scan_values_plain(const unsigned char* bytes, std::size_t count,
                       RangeEstimator& estimator);

struct ScanVariant {
  const char* name;
  ScanFunction function;
  cpu_dispatch::Level level;  // the instruction set it is built for

  // Whether this CPU can run it.
  [[nodiscard]] bool supported() const { return cpu_dispatch::runs(level); }
};

// Every variant built into this binary, plain first, fastest last. Tests run
// each supported one against the plain loop.
std::span<const ScanVariant> scan_variants();

// The variant scan_values() runs on this CPU.
const ScanVariant& dispatched_scan();
