// The scan of plain numbers, for any way of making a window's masks.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "text_codec/decimal_digits.h"
#include "text_codec/number_scan.h"
#include "text_codec/window_masks.h"

// The bytes after a window that a number may still take.
inline constexpr std::ptrdiff_t number_room = window_bytes + 11;

// The number of `length` digits, 1 to 10, that ends before `stop`, which
// has 8 readable bytes before it. The last eight characters up to the end
// hold its last digits (up to eight) at the top, anything before them
// cleared; a ninth and tenth digit come from the number's first two bytes,
// shifted out by the count of digits before the last eight rather than
// chosen by a branch on the length.
[[gnu::always_inline]] inline std::uint64_t read_number(
    const unsigned char* start, const unsigned char* stop, unsigned length) {
  const unsigned last = std::clamp(length, 1U, 8U);
  const unsigned clear = 8 * (8 - last);
  const std::uint64_t tail =
      decimal_digits::load_text(stop - 8) >> clear << clear;
  // The first digit high and the second low, of which none, the first or
  // both are before the last eight.
  const std::uint32_t pair = ((start[0] & 0x0FU) << 8) | (start[1] & 0x0FU);
  const std::uint32_t lead = (pair >> (8 * (2 - (length - last)))) & 0xFFFFU;
  return std::uint64_t{(lead >> 8) * 10 + (lead & 0xFFU)} * 100000000 +
         decimal_digits::parse_eight(tail);
}

// Whether the scan may read the window at `base`: it starts before the
// limit, and the bytes after it have room for its last number.
inline bool window_readable(const unsigned char* base,
                            const unsigned char* limit,
                            const unsigned char* end) {
  return end - base >= number_room && base < limit;
}

// Whether `out` may have no room for the numbers of one more window; the
// scan stops before it, and says so.
inline bool lacks_room(NumberScan& found, std::span<const std::uint32_t> out) {
  found.full = out.size() - found.values < numbers_per_window;
  return found.full;
}

// The vector variants' loop; each compiles it with its own masks and its
// own `read` (of a number from the 8 bytes either side of its end) for its
// own instruction set. A mask of the bytes that are not digits marks where
// every number ends, so each number is read on its own, from the bytes
// that end with it, and none waits for the one before; a mask of the white
// space says where in the window the scan must stop, so that no number's
// end byte is looked up, and the line ends are counted a window at a time.
template <WindowMasks (*window_masks)(const unsigned char*),
          std::uint64_t (*read)(const unsigned char* start,
                                const unsigned char* stop, unsigned length)>
[[gnu::always_inline]] inline NumberScan scan_number_windows(
    const unsigned char* begin, const unsigned char* next,
    const unsigned char* limit, const unsigned char* end,
    std::uint64_t capacity, std::span<std::uint32_t> out) {
  NumberScan found{next, 0, 0, false, false, false};
  // A number is read from the 8 bytes before its end, among others.
  if (next - begin < 8 || !window_readable(next, limit, end)) {
    return found;
  }
  // What is found is kept in locals, not in `found`, which the compilers
  // would store to memory window by window.
  std::uint32_t* const values = out.data();
  std::size_t count = 0;  // within `out`
  std::uint64_t lines = 0;
  bool separated = false;
  bool line_start = false;
  const unsigned char* start = next;  // where the next number begins
  const unsigned char* base = next;
  WindowMasks masks = window_masks(base);
  for (;;) {
    found.values = count;
    if (lacks_room(found, out)) {
      break;
    }
    // The block being read is far larger than the caches, and the scan
    // would wait on each window's load (docs/performance.md, the digit
    // scan, has what fetching 2 KiB ahead saved).
    __builtin_prefetch(base + 2048);
    // The next window's masks are made before this window's numbers are
    // read: the branch that leaves their loop is mispredicted about once
    // a window, and what was begun before it is not thrown away.
    const unsigned char* const following = base + window_bytes;
    const bool more = window_readable(following, limit, end);
    const WindowMasks ahead =
        more ? window_masks(following) : WindowMasks{0, 0, 0};
    // Where the scan must stop: a byte neither digit nor white space, or
    // the limit. Only the ends before the first of those are numbers'.
    std::uint64_t stops = masks.non_digits & ~masks.spaces;
    if (limit - base < std::ptrdiff_t{window_bytes}) {
      stops |= ~std::uint64_t{0} << (limit - base);
    }
    // (With no stop, the lowest stop bit less one is every bit.)
    const std::uint64_t taken_ends =
        masks.non_digits & ((stops & (0 - stops)) - 1);
    std::uint64_t rest = taken_ends;
    for (; rest != 0; rest &= rest - 1) {
      const unsigned char* const stop = base + std::countr_zero(rest);
      const auto length = static_cast<unsigned>(stop - start);
      if (length > 0) {
        if (length > 10 || count == capacity) {
          break;
        }
        const std::uint64_t value = read(start, stop, length);
        if (value > UINT32_MAX) {
          break;
        }
        values[count++] = static_cast<std::uint32_t>(value);
      }
      start = stop + 1;
    }
    // The ends passed: all that were taken, less any from where it broke.
    const std::uint64_t passed = taken_ends ^ rest;
    lines += static_cast<std::uint64_t>(std::popcount(masks.newlines & passed));
    if (passed != 0) {
      separated = true;
      line_start =
          ((masks.newlines >> (63 - std::countl_zero(passed))) & 1) != 0;
    }
    if (rest != 0 || stops != 0 || !more) {
      break;  // stopped before the window's end, or at the last one
    }
    base = following;
    masks = ahead;
  }
  found.stop = start;
  found.values = count;
  found.lines = lines;
  found.separated = separated;
  found.line_start = line_start;
  return found;
}
