// The number scan variants and the run-time choice among them.
#include "text_codec/number_scan.h"

#include <array>
#include <bit>

#include "text_codec/byte_classes.h"
#include "text_codec/decimal_digits.h"
#include "text_codec/number_scan_loop.h"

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
  // The bytes of the window at `base` that are not digits.
  auto window_ends = [](const unsigned char* base) {
    std::uint64_t ends = 0;
    for (unsigned word = 0; word < window_bytes / 8; ++word) {
      ends |= std::uint64_t{decimal_digits::non_digit_bits(
                  decimal_digits::load_text(base + std::size_t{8} * word))}
              << (8 * word);
    }
    return ends;
  };
  const unsigned char* base = next;
  if (!window_readable(base, limit, end)) {
    return found;
  }
  std::uint64_t ends = window_ends(base);
  for (;;) {
    if (lacks_room(found, out)) {
      break;
    }
    __builtin_prefetch(base + 2048);  // as the vector variants do
    // The next window's mask made first, as the vector variants do.
    const unsigned char* const following = base + window_bytes;
    const bool more = window_readable(following, limit, end);
    const std::uint64_t ahead = more ? window_ends(following) : 0;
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
    if (ends != 0 || !more) {
      break;  // stopped before the window's end, or at the last one
    }
    base = following;
    ends = ahead;
  }
  found.stop = start;
  return found;
}

}  // namespace

using cpu_dispatch::Level;

#if CPU_DISPATCH_X86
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

namespace {
constexpr std::array variants{
    NumberScanVariant{"plain", scan_numbers_plain, Level::plain},
    NumberScanVariant{"avx2", scan_numbers_avx2, Level::avx2},
    NumberScanVariant{"avx512", scan_numbers_avx512, Level::avx512},
};
}  // namespace
#else
namespace {
constexpr std::array variants{
    NumberScanVariant{"plain", scan_numbers_plain, Level::plain},
};
}  // namespace
#endif

std::span<const NumberScanVariant> number_scan_variants() { return variants; }

NumberScanFunction fastest_number_scan() {
  return cpu_dispatch::fastest(number_scan_variants()).scan;
}
