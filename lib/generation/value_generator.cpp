// ValueGenerator: the values of a generated stream, any stretch on its own.
#include "generation/value_generator.h"

#include <algorithm>
#include <bit>
#include <string>

namespace {

// 32 well-mixed bits of (x, key) with one multiplication.
constexpr std::uint32_t hash32(std::uint64_t x, std::uint64_t key) {
  return static_cast<std::uint32_t>(((x ^ key) * 0xD6E8FEB86659FD93ULL) >> 32);
}

// x * range / 2^32, a value in [0, range) for range <= 2^32.
constexpr std::uint64_t scale(std::uint32_t x, std::uint64_t range) {
  return (std::uint64_t{x} * range) >> 32;
}

// Runs whose starts are worked out once, at most 256 KiB of them.
constexpr std::uint32_t max_kept_runs = 1U << 16;

// What is wrong with `options`: what is expected, nullptr when nothing is
// wrong, and what was found. The expectations stay whole literals: built
// into a Problem where they stand, they were stored as overlapping pieces
// that the package's spelling check read as misspelt.
struct Fault {
  const char* expected = nullptr;
  std::string found;
};

Fault options_fault(const GenerateOptions& options) {
  using std::to_string;
  const std::uint64_t width =
      std::uint64_t{options.maximum} - options.minimum + 1;
  const std::string distinct = "--distinct " + to_string(options.distinct);
  const std::string in_range =
      "[--min, --max] holds " + to_string(width) + " values";
  if (options.minimum > options.maximum) {
    return {"--min is greater than --max",
            "--min " + to_string(options.minimum) + " and --max " +
                to_string(options.maximum)};
  }
  if (options.distinct > options.count) {
    return {
        "--distinct is greater than --count: every distinct value must "
        "appear at least once",
        distinct + " and --count " + to_string(options.count)};
  }
  if (options.distinct == 0 && options.count > 0) {
    return {
        "--distinct is 0 but --count is not: values need at least one "
        "distinct value",
        "--count " + to_string(options.count)};
  }
  if (options.distinct > width) {
    return {
        "--distinct is greater than the number of values in [--min, "
        "--max]",
        distinct + ", and " + in_range};
  }
  if (options.layout == Layout::outlier) {
    if (options.distinct < 2) {
      return {
          "--layout outlier needs --distinct of at least 2: the far value "
          "and at least one other",
          distinct};
    }
    if (width < std::uint64_t{options.distinct} + 2) {
      return {
          "--layout outlier needs at least --distinct + 2 values in "
          "[--min, --max], so that a gap parts the far value from the "
          "others",
          distinct + ", and " + in_range};
    }
  }
  if (options.layout == Layout::clusters) {
    const std::string clusters =
        "clusters:" + to_string(options.clusters) + " with " + distinct;
    if (options.clusters < 1 || options.clusters > options.distinct) {
      return {"--layout clusters:C needs C from 1 to --distinct", clusters};
    }
    if (width < std::uint64_t{options.distinct} + options.clusters - 1) {
      return {
          "--layout clusters:C needs at least --distinct + C - 1 values "
          "in [--min, --max], for a gap between each two runs",
          clusters + ", and " + in_range};
    }
  }
  return {};
}

}  // namespace

Problem generate_options_problem(const GenerateOptions& options) {
  const Fault fault = options_fault(options);
  return fault.expected != nullptr
             ? Problem(std::string(fault.expected) + "; found " + fault.found)
             : Problem();
}

std::string layout_name(const GenerateOptions& options) {
  switch (options.layout) {
    case Layout::outlier:
      return "outlier";
    case Layout::clusters:
      return "clusters:" + std::to_string(options.clusters);
    case Layout::spread:
      break;
  }
  return "spread";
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
      spill_key_(split_mix(options.seed ^ 0x7370696C6CULL)),
      place_key_(split_mix(options.seed ^ 0x706C616365ULL)) {
  const std::uint64_t width =
      std::uint64_t{options.maximum} - options.minimum + 1;
  if (options.layout == Layout::outlier) {
    // The consecutive values take any place; the far value goes to the end
    // of the range with more room, at least 2 values away since the room
    // left is at least 3.
    const std::uint64_t room = width - (options.distinct - 1);
    block_offset_ = scale(place(0), room + 1);
    outlier_below_ = block_offset_ >= room - block_offset_;
  }
  if (options.layout == Layout::clusters) {
    run_length_ = options.distinct / options.clusters;
    long_runs_ = options.distinct % options.clusters;
    slack_ = width - options.distinct - (options.clusters - 1);
    // A few runs' starts are worth keeping: working one out takes two
    // divisions and a hash, for every value.
    if (options.clusters <= max_kept_runs) {
      for (std::uint32_t r = 0; r < options.clusters; ++r) {
        run_starts_.push_back(run_start(r));
      }
    }
  }
}

std::uint32_t ValueGenerator::place(std::uint64_t index) const {
  // Fully mixed: hash32 of nearby indices differs by multiples of its
  // multiplier, which would leave few distinct gaps between a few runs.
  return static_cast<std::uint32_t>(split_mix(place_key_ + index) >> 32);
}

std::uint32_t ValueGenerator::spread_value(std::uint32_t j) const {
  // Value j sits somewhere in its own slot of gap_ values: distinct from
  // every other, increasing with j, and never past maximum.
  return static_cast<std::uint32_t>(options_.minimum + std::uint64_t{j} * gap_ +
                                    scale(hash32(j, jitter_key_), gap_));
}

std::uint32_t ValueGenerator::outlier_value(std::uint32_t j) const {
  const std::uint64_t minimum = options_.minimum;
  if (outlier_below_) {
    return static_cast<std::uint32_t>(j == 0 ? minimum
                                             : minimum + block_offset_ + j - 1);
  }
  return j == options_.distinct - 1
             ? options_.maximum
             : static_cast<std::uint32_t>(minimum + block_offset_ + j);
}

std::uint32_t ValueGenerator::run_start(std::uint32_t r) const {
  // Run r starts after the runs before it, one unused value after each,
  // and its own share of the slack: a random place in the r-th of
  // `clusters` equal parts of it, so the runs keep their order and never
  // touch.
  const std::uint64_t runs = options_.clusters;
  const std::uint64_t part_start = r * slack_ / runs;
  // The last part includes its end, so the last run can end at maximum.
  const std::uint64_t part_end =
      (r + std::uint64_t{1}) * slack_ / runs + (r + 1 == runs ? 1 : 0);
  const std::uint64_t slack_before =
      part_start + scale(place(r), part_end - part_start);
  return static_cast<std::uint32_t>(options_.minimum + slack_before + r +
                                    std::uint64_t{r} * run_length_ +
                                    std::min(r, long_runs_));
}

std::uint32_t ValueGenerator::cluster_value(std::uint32_t j) const {
  // Value j is value k of run r; the first long_runs_ runs are one longer.
  const std::uint32_t long_values = long_runs_ * (run_length_ + 1);
  std::uint32_t r = 0;
  std::uint32_t k = 0;
  if (j < long_values) {
    r = j / (run_length_ + 1);
    k = j % (run_length_ + 1);
  } else {
    r = long_runs_ + (j - long_values) / run_length_;
    k = (j - long_values) % run_length_;
  }
  return (run_starts_.empty() ? run_start(r) : run_starts_[r]) + k;
}

void ValueGenerator::fill(std::uint32_t first,
                          std::span<std::uint32_t> out) const {
  // The layout is picked once a block, so that the loop inlines its one
  // placement rather than branching on it for every value.
  switch (options_.layout) {
    case Layout::outlier:
      return fill_placed<&ValueGenerator::outlier_value>(first, out);
    case Layout::clusters:
      return fill_placed<&ValueGenerator::cluster_value>(first, out);
    case Layout::spread:
      break;
  }
  fill_placed<&ValueGenerator::spread_value>(first, out);
}

template <std::uint32_t (ValueGenerator::*value_of)(std::uint32_t) const>
void ValueGenerator::fill_placed(std::uint32_t first,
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
      value = (this->*value_of)(j);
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
          (this->*value_of)(options_.order == Order::runs ? runs_(j) : j);
    }
    value = current_value;
    remainder += distinct;
    if (remainder >= count) {
      remainder -= count;
      ++run;
    }
  }
}
