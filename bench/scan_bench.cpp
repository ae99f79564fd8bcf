// Each build of the hot loop on one read block held in cache, against a
// plain memcpy of the same bytes: how far the scan is from memory speed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "src/scan_values.h"
#include "src/stream_format.h"

namespace {

constexpr std::size_t block_values = std::size_t{1} << 16;  // 256 KiB

// Built on the first call and kept, so scan and copy work on the same bytes and the filling is
// done once. The fixed seed gives the same values in each run.
const std::vector<unsigned char>& block() {
  static const std::vector<unsigned char> bytes = [] {
    std::vector<unsigned char> out(block_values * 4);
    std::mt19937 random(1);
    for (std::size_t i = 0; i < block_values; ++i) {
      stream_format::store_u32le(static_cast<std::uint32_t>(random()),
                                 out.data() + i * 4);
    }
    return out;
  }();
  return bytes;
}

// Each iteration starts a fresh estimator, so no pass inherits the extremes or the count of the
// one before.
void scan(benchmark::State& state, ScanFunction function) {
  const auto& bytes = block();
  for (auto _ : state) {
    RangeEstimator estimator;
    estimator.start(0);
    function(bytes.data(), block_values, estimator);
    // Without a use of the result the compiler could drop the whole scan.
    benchmark::DoNotOptimize(estimator);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes.size()));
}

void copy(benchmark::State& state) {
  const auto& bytes = block();
  std::vector<unsigned char> target(bytes.size());
  for (auto _ : state) {
    std::memcpy(target.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(target.data());
    // Makes the copied bytes count as read; otherwise the memcpy could go as a dead store.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes.size()));
}

// Initialising this constant runs the lambda before main, so the benchmarks are registered when
// BENCHMARK_MAIN's main looks for them. A build the CPU cannot run is left out.
const bool registered = [] {
  benchmark::RegisterBenchmark("memcpy", copy);
  for (const ScanVariant& variant : scan_variants()) {
    if (variant.supported()) {
      benchmark::RegisterBenchmark(
          (std::string("scan/") + variant.name).c_str(), scan,
          variant.function);
    }
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
