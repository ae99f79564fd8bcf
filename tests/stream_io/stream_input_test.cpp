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

struct ReadingCase {
  StreamInput::Reading reading;
  std::size_t chunk;  // bytes a read gives at most
  std::size_t trailing;
  std::size_t cut;  // bytes of the stream left out at its end
};

// A file read ahead hands the decoder the same bytes as one read in turn,
// wherever the stream ends within a read: the block read past it counts
// as trailing, and a short file still fails.
TEST(StreamInput, AFileReadAheadGivesWhatOneReadInTurnGives) {
  using Reading = StreamInput::Reading;
  const ReadingCase cases[] = {
      {Reading::in_turn, 3, 2, 0}, {Reading::ahead, 3, 2, 0},
      {Reading::ahead, 1, 0, 0},   {Reading::ahead, 1000, 5, 0},
      {Reading::ahead, 7, 9, 0},   {Reading::ahead, 4, 0, 2},
      {Reading::ahead, 1000, 0, 1}};
  const std::vector<std::uint32_t> values = {5, 0, 4294967295U, 7, 5, 11};
  for (const ReadingCase& row : cases) {
    SCOPED_TRACE(testing::Message()
                 << (row.reading == Reading::ahead ? "ahead" : "in turn")
                 << ", reads of " << row.chunk << ", " << row.trailing
                 << " trailing, " << row.cut << " cut");
    Bytes bytes = make_stream(values, 3);
    bytes.resize(bytes.size() - row.cut);
    bytes.insert(bytes.end(), row.trailing, 9);
    ChunkedSource source(bytes, {row.chunk});
    StreamInput input(source, static_cast<long long>(bytes.size()));
    KeepingSink sink;
    StreamDecoder decoder(sink);
    const bool whole = input.read(decoder, row.reading);
    EXPECT_EQ(whole, row.cut == 0);
    if (!whole) {
      continue;
    }
    ASSERT_TRUE(input.read_rest(decoder));
    EXPECT_EQ(sink.values, values);
    EXPECT_EQ(decoder.reference(), 3U);
    EXPECT_EQ(decoder.trailing_bytes(), row.trailing);
  }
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
