#pragma once

#include <cstdint>
#include <span>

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

struct GenerateOptions {
  std::uint32_t count = 0;
  std::uint32_t distinct = 0;
  std::uint32_t minimum = 0;
  std::uint32_t maximum = UINT32_MAX;
  std::uint64_t seed = 0;
  Order order = Order::random;
};

// Why `options` cannot be made, or nullptr when it can.
const char* generate_options_problem(const GenerateOptions& options);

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

  // The j-th smallest of the distinct values, j < distinct.
  [[nodiscard]] std::uint32_t distinct_value(std::uint32_t j) const;

 private:
  GenerateOptions options_;
  Permutation positions_;  // random order: shuffles positions
  Permutation runs_;       // runs order: shuffles the runs
  std::uint64_t gap_;      // room per distinct value in [minimum, maximum]
  std::uint64_t jitter_key_;
  std::uint64_t spill_key_;
};
