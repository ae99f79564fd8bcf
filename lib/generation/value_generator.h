// Generated streams: their options, layouts and values.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/decimal_option.h"

#include "problem/problem.h"

// The streams `u32stream generate` makes: `count` values drawn from exactly
// `distinct` different values, all within [minimum, maximum], each of them
// at least once. Everything is computed from the position and the seed, in
// integer arithmetic, so the same options gives the same values on every
// machine and any stretch of the stream can be made on its own.
enum class Order : std::uint8_t {
  random,  // the distinct values scattered evenly through the stream
  sorted,  // non-decreasing
  runs,    // each distinct value in one run, the runs in random order
};

// Where the distinct values sit in [minimum, maximum].
enum class Layout : std::uint8_t {
  spread,    // one in each of `distinct` equal slots, at a random place in it
  outlier,   // distinct - 1 consecutive values, and one at the far end
  clusters,  // `clusters` runs of consecutive values with gaps between
};

struct GenerateOptions {
  std::uint32_t count = 0;
  std::uint32_t distinct = 0;
  std::uint32_t minimum = 0;
  std::uint32_t maximum = UINT32_MAX;
  std::uint64_t seed = 0;
  Order order = Order::random;
  Layout layout = Layout::spread;
  std::uint32_t clusters = 0;  // runs, with Layout::clusters
};

// Why `options` cannot be made; empty when they can.
Problem generate_options_problem(const GenerateOptions& options);

// The names of the orders and layouts, in the order of their enums, as
// --order and --layout take them (choice_option.h): "clusters:C" takes C,
// the number of clusters, after its colon, within cluster_count_range.
inline constexpr std::array<std::string_view, 3> order_names = {
    "random", "sorted", "runs"};
inline constexpr std::array<std::string_view, 3> layout_names = {
    "spread", "outlier", "clusters:C"};
inline constexpr DecimalRange cluster_count_range = {1, UINT32_MAX,
                                                     "--distinct"};

// The --layout value that gives options.layout and options.clusters.
std::string layout_name(const GenerateOptions& options);

// SplitMix64's finaliser: spreads a seed into independent-looking keys.
constexpr std::uint64_t split_mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

// A pseudo-random bijection on [0, size), size at most 2^32: a few rounds
// of invertible mixing on the smallest power of two that holds size, with
// values that land outside walked on until they are back inside.
class Permutation {
 public:
  Permutation(std::uint64_t size, std::uint64_t seed);
  [[nodiscard]] std::uint32_t operator()(std::uint32_t index) const;

 private:
  [[nodiscard]] std::uint64_t mix(std::uint64_t x) const;

  std::uint64_t size_;
  std::uint64_t mask_;
  unsigned shift_;
  std::uint64_t keys_[4];
};

class ValueGenerator {
 public:
  explicit ValueGenerator(
      const GenerateOptions& options);  // options must be valid

  // Writes the values at positions first, first + 1, ... into out.
  void fill(std::uint32_t first, std::span<std::uint32_t> out) const;

 private:
  // The j-th smallest distinct value in each layout.
  [[nodiscard]] std::uint32_t spread_value(std::uint32_t j) const;
  [[nodiscard]] std::uint32_t outlier_value(std::uint32_t j) const;
  [[nodiscard]] std::uint32_t cluster_value(std::uint32_t j) const;
  [[nodiscard]] std::uint32_t run_start(std::uint32_t r) const;
  // 32 random bits for the placement of run or block `index`.
  [[nodiscard]] std::uint32_t place(std::uint64_t index) const;
  // fill, with the layout's value_of.
  template <std::uint32_t (ValueGenerator::*value_of)(std::uint32_t) const>
  void fill_placed(std::uint32_t first, std::span<std::uint32_t> out) const;

  GenerateOptions options_;
  Permutation positions_;  // random order: shuffles positions
  Permutation runs_;       // runs order: shuffles the runs
  std::uint64_t gap_;      // room per distinct value in [minimum, maximum]
  std::uint64_t jitter_key_;
  std::uint64_t spill_key_;
  // Layout::outlier: where the consecutive values start, as an offset from
  // minimum, and whether the far one lies below them.
  std::uint64_t block_offset_ = 0;
  bool outlier_below_ = false;
  // Layout::clusters: runs of run_length_ values, the first long_runs_ of
  // them one longer, and the unused values spread around them.
  std::uint32_t run_length_ = 0;
  std::uint32_t long_runs_ = 0;
  std::uint64_t slack_ = 0;
  std::uint64_t place_key_;
  std::vector<std::uint32_t> run_starts_;  // when there are few runs
};
