// The number scan variants and the run-time choice among them.
#include "number_scan.h"

#include <array>
#include <atomic>

#include "number_scan_loop.h"
#include "window_masks.h"

namespace {

NumberScan scan_numbers_plain(const unsigned char* begin,
                              const unsigned char* next,
                              const unsigned char* limit,
                              const unsigned char* end, std::uint64_t capacity,
                              std::span<std::uint32_t> out) {
  return scan_number_windows<window_masks_plain>(begin, next, limit, end,
                                                 capacity, out);
}

bool always() { return true; }

}  // namespace

#if TEXT_CODEC_X86_DISPATCH
// Defined in number_scan_x86.cpp, the one file of the text codec built with
// vector attributes.
NumberScan scan_numbers_avx2(const unsigned char* begin,
                             const unsigned char* next,
                             const unsigned char* limit,
                             const unsigned char* end, std::uint64_t capacity,
                             std::span<std::uint32_t> out);
NumberScan scan_numbers_avx512(const unsigned char* begin,
                               const unsigned char* next,
                               const unsigned char* limit,
                               const unsigned char* end, std::uint64_t capacity,
                               std::span<std::uint32_t> out);
WindowMasks window_masks_avx2(const unsigned char* window);
WindowMasks window_masks_avx512(const unsigned char* window);

namespace {
// __builtin_cpu_supports also checks that the OS saves the wider registers.
bool has_avx2() { return static_cast<bool>(__builtin_cpu_supports("avx2")); }
bool has_avx512() {
  return static_cast<bool>(__builtin_cpu_supports("avx512bw"));
}

constexpr std::array variants{
    NumberScanVariant{"plain", scan_numbers_plain, window_masks_plain, always},
    NumberScanVariant{"avx2", scan_numbers_avx2, window_masks_avx2, has_avx2},
    NumberScanVariant{"avx512", scan_numbers_avx512, window_masks_avx512,
                      has_avx512},
};
}  // namespace
#else
namespace {
constexpr std::array variants{
    NumberScanVariant{"plain", scan_numbers_plain, window_masks_plain, always},
};
}  // namespace
#endif

std::span<const NumberScanVariant> number_scan_variants() { return variants; }

namespace {
// Chosen on the first call; the parsers on the team's threads may ask at
// once, and all find the same.
std::atomic<NumberScanFunction> chosen{nullptr};
}  // namespace

NumberScanFunction fastest_number_scan() {
  NumberScanFunction function = chosen.load(std::memory_order_relaxed);
  if (function == nullptr) {
    function = scan_numbers_plain;
    for (auto it = variants.rbegin(); it != variants.rend(); ++it) {
      if (it->supported()) {
        function = it->scan;
        break;
      }
    }
    chosen.store(function, std::memory_order_relaxed);
  }
  return function;
}
