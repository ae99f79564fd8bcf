// StreamInput: a whole stream and what trails it, and the length check of a
// file too short for its count.
#include "stream_io/stream_input.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "src/stream_format.h"
#include "test_support.h"

namespace {

using test_support::Bytes;
using test_support::ChunkedSource;
using test_support::KeepingSink;
using test_support::make_stream;

TEST(StreamInput, ReadsTheStreamAndCountsWhatTrailsIt) {
  const std::vector<std::uint32_t> values = {5, 0, 4294967295U, 7, 5};
  Bytes bytes = make_stream(values, 3);
  bytes.insert(bytes.end(), {9, 9});
  ChunkedSource source(bytes, {3});
  StreamInput input(source, -1);
  KeepingSink sink;
  StreamDecoder decoder(sink);
  ASSERT_TRUE(input.read(decoder));
  ASSERT_TRUE(input.read_rest(decoder));
  EXPECT_EQ(sink.values, values);
  EXPECT_EQ(decoder.reference(), 3U);
  EXPECT_EQ(decoder.trailing_bytes(), 2U);
}

struct LengthCase {
  long long available;  // -1: a pipe, whose length is not known
  std::uint32_t value_count;
  bool too_short;
};

TEST(StreamInput, AFileIsTooShortOnlyBelowEightBytesAndFourAValue) {
  const LengthCase cases[] = {
      {-1, 4294967295U, false},
      {8, 0, false},
      {7, 0, true},
      {4007, 1000, true},
      {4008, 1000, false},
      {17179869187LL, 4294967295U, true},
      {17179869188LL, 4294967295U, false},
  };
  for (const LengthCase& row : cases) {
    SCOPED_TRACE(testing::Message()
                 << row.available << " bytes, count " << row.value_count);
    ChunkedSource source({}, {1});
    const StreamInput input(source, row.available);
    EXPECT_EQ(input.too_short_for(row.value_count), row.too_short);
  }
}

}  // namespace
