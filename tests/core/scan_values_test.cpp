// The scan variants, vector builds included, against the estimator's add.
#include "src/scan_values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "dispatch_check.h"
#include "test_support.h"

namespace {

using test_support::Bytes;

// Lengths around vector widths and unroll factors, where a variant's main
// loop hands over to its tail.
constexpr std::size_t awkward_lengths[] = {0,  1,  2,   3,   7,   8,    9,
                                           15, 16, 17,  31,  32,  33,   63,
                                           64, 65, 127, 128, 129, 1000, 4099};

Bytes encode(const std::vector<std::uint32_t>& values) {
  Bytes bytes;
  for (const std::uint32_t value : values) {
    test_support::append_u32(bytes, value);
  }
  return bytes;
}

// Patterns where a wrong signed comparison or a dropped lane shows.
std::vector<std::uint32_t> pattern(int kind, std::size_t length,
                                   std::mt19937& random) {
  std::vector<std::uint32_t> values(length);
  for (std::size_t i = 0; i < length; ++i) {
    switch (kind) {
      case 0:
        values[i] = static_cast<std::uint32_t>(random());
        break;
      case 1:  // around the sign bit
        values[i] = 0x7FFFFFF0U + static_cast<std::uint32_t>(random() % 32);
        break;
      case 2:  // extremes only in the very last lane
        values[i] = i + 1 == length ? UINT32_MAX : 1000;
        break;
      default:  // the least value last
        values[i] = i + 1 == length ? 0 : 0x90000000U;
        break;
    }
  }
  return values;
}

// Each variant, the plain loop included, against adding the values one by
// one.
TEST(ScanValues, EveryVariantAgreesWithAddingOneByOne) {
  std::mt19937 random(12345);
  for (const ScanVariant& variant : scan_variants()) {
    if (!variant.supported()) {
      continue;
    }
    for (int kind = 0; kind < 4; ++kind) {
      for (const std::size_t length : awkward_lengths) {
        const std::vector<std::uint32_t> values = pattern(kind, length, random);
        // Start from a used estimator, as the decoder does between blocks,
        // and from an unaligned address.
        Bytes shifted(1);
        const Bytes bytes = encode(values);
        shifted.insert(shifted.end(), bytes.begin(), bytes.end());
        RangeEstimator expected;
        expected.start(0);
        expected.add(5000);
        RangeEstimator actual = expected;
        for (const std::uint32_t value : values) {
          expected.add(value);
        }
        variant.function(shifted.data() + 1, length, actual);
        SCOPED_TRACE(testing::Message() << variant.name << " kind " << kind
                                        << " length " << length);
        EXPECT_EQ(actual.minimum, expected.minimum);
        EXPECT_EQ(actual.maximum, expected.maximum);
        EXPECT_EQ(actual.seen, expected.seen);
      }
    }
  }
}

// The variant scan_values() runs is the widest this CPU's features allow.
TEST(ScanValues, DispatchedScanIsTheOneTheCpuCallsFor) {
  const ScanVariant& chosen = dispatched_scan();
  test_support::say_chosen("range-estimate scan", chosen.name);
  EXPECT_EQ(chosen.level, test_support::level_the_cpu_calls_for())
      << chosen.name;
}

}  // namespace
