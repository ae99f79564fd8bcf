#include "value_generator.h"

#include <bit>

namespace {

// SplitMix64's finaliser: spreads a seed into independent-looking keys.
constexpr std::uint64_t split_mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

// 32 well-mixed bits of (x, key) with one multiplication.
constexpr std::uint32_t hash32(std::uint64_t x, std::uint64_t key) {
  return static_cast<std::uint32_t>(((x ^ key) * 0xD6E8FEB86659FD93ULL) >> 32);
}

// x * range / 2^32, a value in [0, range) for range <= 2^32.
constexpr std::uint64_t scale(std::uint32_t x, std::uint64_t range) {
  return (std::uint64_t{x} * range) >> 32;
}

}  // namespace

const char* generate_options_problem(const GenerateOptions& options) {
  if (options.minimum > options.maximum) {
    return "--min is greater than --max";
  }
  if (options.distinct > options.count) {
    return "--distinct is greater than --count: every distinct value must "
           "appear at least once";
  }
  if (options.distinct == 0 && options.count > 0) {
    return "--distinct is 0 but --count is not: values need at least one "
           "distinct value";
  }
  const std::uint64_t width =
      std::uint64_t{options.maximum} - options.minimum + 1;
  if (options.distinct > width) {
    return "--distinct is greater than the number of values in [--min, "
           "--max]";
  }
  return nullptr;
}

Permutation::Permutation(std::uint64_t size, std::uint64_t seed)
    : size_(size),
      mask_(size <= 1 ? 0 : (std::uint64_t{1} << std::bit_width(size - 1)) - 1),
      shift_(static_cast<unsigned>(std::bit_width(mask_) / 2 + 1)),
      keys_{split_mix(seed), split_mix(seed + 1) | 1, split_mix(seed + 2),
            split_mix(seed + 3) | 1} {}

std::uint64_t Permutation::mix(std::uint64_t x) const {
  // Each step is a bijection on [0, mask_]: adding a key, multiplying by
  // an odd number, and folding high bits into low ones.
  for (std::size_t round = 0; round < 2; ++round) {
    x = ((x + keys_[2 * round]) * keys_[2 * round + 1]) & mask_;
    x ^= x >> shift_;
  }
  return x;
}

std::uint32_t Permutation::operator()(std::uint32_t index) const {
  // Walking the cycle from a point inside [0, size_) always comes back
  // inside; fewer than two steps on average, since size_ > mask_ / 2.
  std::uint64_t x = index;
  do {
    x = mix(x);
  } while (x >= size_);
  return static_cast<std::uint32_t>(x);
}

ValueGenerator::ValueGenerator(const GenerateOptions& options)
    : options_(options),
      positions_(options.count,
                 split_mix(options.seed ^ 0x706F736974696F6EULL)),
      runs_(options.distinct, split_mix(options.seed ^ 0x72756E73ULL)),
      gap_(options.distinct == 0
               ? 0
               : (std::uint64_t{options.maximum} - options.minimum + 1) /
                     options.distinct),
      jitter_key_(split_mix(options.seed ^ 0x6A6974746572ULL)),
      spill_key_(split_mix(options.seed ^ 0x7370696C6CULL)) {}

std::uint32_t ValueGenerator::distinct_value(std::uint32_t j) const {
  // Value j sits somewhere in its own slot of gap_ values: distinct from
  // every other, increasing with j, and never past maximum.
  return static_cast<std::uint32_t>(options_.minimum + std::uint64_t{j} * gap_ +
                                    scale(hash32(j, jitter_key_), gap_));
}

void ValueGenerator::fill(std::uint32_t first,
                          std::span<std::uint32_t> out) const {
  if (out.empty()) {
    return;
  }
  const std::uint64_t count = options_.count;
  const std::uint64_t distinct = options_.distinct;
  if (options_.order == Order::random) {
    std::uint32_t position = first;
    for (std::uint32_t& value : out) {
      // Shuffled positions below `distinct` give each distinct value once;
      // the rest pick one at random.
      // Both picks are computed so the choice compiles to a conditional
      // move: with distinct near count / 2 a branch here mispredicts half
      // the time.
      const std::uint32_t shuffled = positions_(position++);
      const auto spilled = static_cast<std::uint32_t>(
          scale(hash32(shuffled, spill_key_), distinct));
      const std::uint32_t j = shuffled < distinct ? shuffled : spilled;
      value = distinct_value(j);
    }
    return;
  }

  // Position i holds run floor(i * distinct / count), tracked incrementally
  // as quotient and remainder; distinct <= count, so each step carries at
  // most once.
  std::uint64_t run = std::uint64_t{first} * distinct / count;
  std::uint64_t remainder = std::uint64_t{first} * distinct % count;
  std::uint64_t current_run = UINT64_MAX;
  std::uint32_t current_value = 0;
  for (std::uint32_t& value : out) {
    if (run != current_run) {
      current_run = run;
      const auto j = static_cast<std::uint32_t>(run);
      current_value =
          distinct_value(options_.order == Order::runs ? runs_(j) : j);
    }
    value = current_value;
    remainder += distinct;
    if (remainder >= count) {
      remainder -= count;
      ++run;
    }
  }
}
