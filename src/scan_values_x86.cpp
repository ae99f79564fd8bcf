// The vector variants of the hot loop: the only code built for instruction
// sets beyond the baseline. Each is entered only after scan_values() has
// checked that the CPU runs it (cpu_dispatch).
#include "scan_loop.h"

[[gnu::target("avx2")]] void scan_values_avx2(const unsigned char* bytes,
                                              std::size_t count,
                                              RangeEstimator& estimator) {
  scan_loop(bytes, count, estimator);
}

[[gnu::target("avx512f")]] void scan_values_avx512(const unsigned char* bytes,
                                                   std::size_t count,
                                                   RangeEstimator& estimator) {
  scan_loop(bytes, count, estimator);
}
