// The scan variants and the run-time choice among them.
#include "scan_values.h"

#include <array>
#include <atomic>

#include "scan_loop.h"

void scan_values_plain(const unsigned char* bytes, std::size_t count,
                       RangeEstimator& estimator) {
  scan_loop(bytes, count, estimator);
}

namespace {
bool always() { return true; }
}  // namespace

#if RANGE_ESTIMATE_X86_DISPATCH
// Defined in scan_values_x86.cpp, the one file built with vector attributes.
void scan_values_avx2(const unsigned char* bytes, std::size_t count,
                      RangeEstimator& estimator);
void scan_values_avx512(const unsigned char* bytes, std::size_t count,
                        RangeEstimator& estimator);

namespace {
// __builtin_cpu_supports also checks that the OS saves the wider registers.
bool has_avx2() { return static_cast<bool>(__builtin_cpu_supports("avx2")); }
bool has_avx512() {
  return static_cast<bool>(__builtin_cpu_supports("avx512f"));
}

constexpr std::array variants{
    ScanVariant{"plain", scan_values_plain, always},
    ScanVariant{"avx2", scan_values_avx2, has_avx2},
    ScanVariant{"avx512", scan_values_avx512, has_avx512},
};
}  // namespace
#else
namespace {
constexpr std::array variants{
    ScanVariant{"plain", scan_values_plain, always},
};
}  // namespace
#endif

std::span<const ScanVariant> scan_variants() { return variants; }

namespace {
ScanFunction fastest_supported() {
  for (auto it = variants.rbegin(); it != variants.rend(); ++it) {
    if (it->supported()) {
      return it->function;
    }
  }
  return scan_values_plain;
}

// Chosen on the first call. A plain atomic rather than a function-local
// static, whose guard would pull the C++ runtime's exception machinery, and
// its heap, into range-estimate.
std::atomic<ScanFunction> chosen{nullptr};
}  // namespace

void scan_values(const unsigned char* bytes, std::size_t count,
                 RangeEstimator& estimator) {
  ScanFunction function = chosen.load(std::memory_order_relaxed);
  if (function == nullptr) {
    function = fastest_supported();
    chosen.store(function, std::memory_order_relaxed);
  }
  function(bytes, count, estimator);
}
