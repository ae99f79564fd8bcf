// The scan variants and the run-time choice among them.
#include "scan_values.h"

#include <array>

#include "scan_loop.h"

void scan_values_plain(const unsigned char* bytes, std::size_t count,
                       RangeEstimator& estimator) {
  scan_loop(bytes, count, estimator);
}

using cpu_dispatch::Level;

#if CPU_DISPATCH_X86
// Defined in scan_values_x86.cpp, the one file built with vector attributes.
void scan_values_avx2(const unsigned char* bytes, std::size_t count,
                      RangeEstimator& estimator);
void scan_values_avx512(const unsigned char* bytes, std::size_t count,
                        RangeEstimator& estimator);

namespace {
// Plain comes first and fastest last, the order scan_variants() promises; a variant's level must
// match the instruction set its function is built for, or dispatch could pick code the CPU cannot
// run.
constexpr std::array variants{
    ScanVariant{"plain", scan_values_plain, Level::plain},
    ScanVariant{"avx2", scan_values_avx2, Level::avx2},
    ScanVariant{"avx512", scan_values_avx512, Level::avx512},
};
}  // namespace
#else
namespace {
constexpr std::array variants{
    ScanVariant{"plain", scan_values_plain, Level::plain},
};
}  // namespace
#endif

// The array has static storage, so the span stays valid for the whole run.
std::span<const ScanVariant> scan_variants() { return variants; }

const ScanVariant& dispatched_scan() {
  return cpu_dispatch::fastest(scan_variants());
}

void scan_values(const unsigned char* bytes, std::size_t count,
                 RangeEstimator& estimator) {
  // Every variant runs the same scan_loop() body, so the choice changes the speed, not the
  // estimator's result.
  dispatched_scan().function(bytes, count, estimator);
}
