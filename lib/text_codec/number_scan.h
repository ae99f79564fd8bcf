// The scan of plain numbers, and its builds for each instruction set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "cpu_dispatch/cpu_dispatch.h"

// What the window-wise reading of plain numbers got through a stretch of
// text.
struct NumberScan {
  const unsigned char* stop;  // the first byte it left
  std::uint64_t values;
  std::uint64_t lines;  // line ends passed
  bool separated;       // whether it passed a blank or a line end
  bool line_start;      // whether the last of those was a line end
  bool full;            // whether it stopped only for want of room in `out`
};

// Plain numbers from `next`, 64 bytes at a time, into `out`. Reads no byte
// before `begin` or from `end` on, takes no number that ends at `limit` or
// later and at most `capacity` numbers. Stops at the first thing that is
// not a number of up to ten digits (0 to 4294967295) between blanks or
// line ends, and before a window for which `out` may have no room.
using NumberScanFunction = NumberScan (*)(const unsigned char* begin,
                                          const unsigned char* next,
                                          const unsigned char* limit,
                                          const unsigned char* end,
                                          std::uint64_t capacity,
                                          std::span<std::uint32_t> out);

// The most numbers one window can end, and so the least room `out` needs
// for the scan to move at all.
inline constexpr std::size_t numbers_per_window = 32;

struct NumberScanVariant {
  const char* name;
  NumberScanFunction scan;
  cpu_dispatch::Level level;  // the instruction set it is built for

  // Whether this CPU can run it.
  [[nodiscard]] bool supported() const { return cpu_dispatch::runs(level); }
};

// Every variant built in, the word-at-a-time one first, fastest last. Tests
// and the fuzzer run each supported one.
std::span<const NumberScanVariant> number_scan_variants();

// The fastest variant this CPU runs.
NumberScanFunction fastest_number_scan();
