// Each build of encode's number scan on decode's kind of text, in cache and
// from memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "text_codec/number_scan.h"

namespace {

// Text as `u32stream decode` writes it: uniform random values, one a line,
// so most have ten digits and a fifth nine. `values` of them, and the room
// after the last that a scan may read.
std::vector<unsigned char> decimal_lines(std::size_t values) {
  std::vector<unsigned char> text;
  text.reserve(values * 11 + 128);
  std::mt19937 random(1);
  for (std::size_t i = 0; i < values; ++i) {
    const std::string line = std::to_string(random()) + '\n';
    text.insert(text.end(), line.begin(), line.end());
  }
  text.insert(text.end(), 128, '\n');
  return text;
}

// Cycles a second of this core, from a chain of dependent additions (one
// cycle each on every x86-64 and arm64 core), so that times read as
// cycles where the VM hides the counters.
double core_hertz() {
  static const double hertz = [] {
    constexpr std::uint64_t rounds = 50'000'000;
    std::uint64_t x = 0;
    double best = 1e9;
    for (int trial = 0; trial < 5; ++trial) {
      const auto start = std::chrono::steady_clock::now();
      for (std::uint64_t i = 0; i < rounds; ++i) {
        // Eight additions a round, each waiting on the one before.
        for (int step = 0; step < 8; ++step) {
          x += i;
          asm volatile("" : "+r"(x));
        }
      }
      const std::chrono::duration<double> took =
          std::chrono::steady_clock::now() - start;
      best = std::min(best, took.count());
    }
    benchmark::DoNotOptimize(x);
    return 8.0 * rounds / best;
  }();
  return hertz;
}

// The scan called as the parser calls it: into a buffer of 1024 values,
// again and again while it stops only for want of room.
void scan(benchmark::State& state, NumberScanFunction function,
          std::size_t values) {
  const std::vector<unsigned char> text = decimal_lines(values);
  const unsigned char* const begin = text.data();
  const unsigned char* const end = begin + text.size();
  // The first number has no 8 bytes before it; start at the second line.
  const unsigned char* const first =
      static_cast<const unsigned char*>(std::memchr(begin, '\n', 16)) + 1;
  std::array<std::uint32_t, 1024> buffer{};
  std::uint64_t taken = 0;
  for (auto _ : state) {
    const unsigned char* next = first;
    taken = 0;
    for (;;) {
      const NumberScan part =
          function(begin, next, end, end, UINT32_MAX, buffer);
      benchmark::DoNotOptimize(buffer.data());
      next = part.stop;
      taken += part.values;
      if (!part.full) {
        break;
      }
    }
  }
  if (taken + 1 != values) {
    state.SkipWithError("the scan stopped early");
    return;
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          (end - first - 128));
  state.counters["s/number"] = benchmark::Counter(
      static_cast<double>(taken) * iterations,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["cycles/number"] = benchmark::Counter(
      static_cast<double>(taken) * iterations / core_hertz(),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const bool registered = [] {
  std::printf("core clock (dependent additions): %.2f GHz\n",
              core_hertz() / 1e9);
  // 256 KiB of text, in the second-level cache; 256 MiB, from memory.
  for (const std::size_t values :
       {std::size_t{24'000}, std::size_t{24'000'000}}) {
    for (const NumberScanVariant& variant : number_scan_variants()) {
      if (variant.supported()) {
        benchmark::RegisterBenchmark(
            (std::string("number_scan/") + variant.name + "/" +
             std::to_string(values))
                .c_str(),
            scan, variant.scan, values)
            ->Unit(benchmark::kMillisecond);
      }
    }
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
