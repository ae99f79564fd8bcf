// The number scan variants and the run-time choice among them.
#include "number_scan.h"

#include <array>
#include <atomic>
#include <bit>

#include "byte_classes.h"
#include "decimal_digits.h"
#include "number_scan_loop.h"
#include "window_masks.h"

namespace {

// Word at a time, for every CPU: the white-space masks cost more to make
// this way than looking up the one byte that ends each number, so only
// the digit mask is made, and the loop is the vector variants' otherwise.
NumberScan scan_numbers_plain(const unsigned char* begin,
                              const unsigned char* next,
                              const unsigned char* limit,
                              const unsigned char* end, std::uint64_t capacity,
                              std::span<std::uint32_t> out) {
  using byte_classes::classes;
  NumberScan found{next, 0, 0, false, false, false};
  if (next - begin < 8) {
    return found;
  }
  const unsigned char* start = next;  // where the next number begins
  for (const unsigned char* base = next;
       end - base >= number_room && base < limit; base += window_bytes) {
    if (lacks_room(found, out)) {
      break;
    }
    __builtin_prefetch(base + 2048);  // as the vector variants do
    std::uint64_t ends = 0;
    for (unsigned word = 0; word < window_bytes / 8; ++word) {
      ends |= std::uint64_t{decimal_digits::non_digit_bits(
                  decimal_digits::load_text(base + std::size_t{8} * word))}
              << (8 * word);
    }
    for (; ends != 0; ends &= ends - 1) {
      const unsigned char* const stop = base + std::countr_zero(ends);
      const byte_classes::Class kind = classes[*stop];
      if (stop >= limit ||
          (kind != byte_classes::newline && kind != byte_classes::blank)) {
        break;
      }
      const auto length = static_cast<unsigned>(stop - start);
      if (length > 0) {
        if (length > 10 || found.values == capacity) {
          break;
        }
        const std::uint64_t value = read_number(start, stop, length);
        if (value > UINT32_MAX) {
          break;
        }
        // found.values < out.size(): lacks_room() saw to it.
        out[static_cast<std::size_t>(found.values++)] =
            static_cast<std::uint32_t>(value);
      }
      found.lines += kind == byte_classes::newline ? 1 : 0;
      found.separated = true;
      found.line_start = kind == byte_classes::newline;
      start = stop + 1;
    }
    if (ends != 0) {
      break;  // stopped before the window's end
    }
  }
  found.stop = start;
  return found;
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
