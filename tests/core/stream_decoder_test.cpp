// StreamDecoder on streams in pieces of any size.
#include "src/stream_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "src/stream_format.h"
#include "test_support.h"

namespace {

using test_support::Bytes;
using test_support::make_stream;

using test_support::KeepingSink;

// The multiplier is odd, so multiplying modulo 2^32 maps different i to different values. All 300
// differ, and a lost, repeated or swapped value shows when the sink's values are compared.
std::vector<std::uint32_t> some_values() {
  std::vector<std::uint32_t> values;
  for (std::uint32_t i = 0; i < 300; ++i) {
    values.push_back(0x9E3779B9U * i);
  }
  return values;
}

TEST(StreamDecoder, HandsEveryValueToTheSinkInAnyPieces) {
  const std::vector<std::uint32_t> values = some_values();
  Bytes bytes = make_stream(values, 7);
  // Three bytes past the end of the stream must be counted as trailing and must not reach the sink
  // or change the reference.
  bytes.insert(bytes.end(), {1, 2, 3});
  // With the range left out, the sink and the stream's fields are the same.
  for (const auto range :
       {StreamDecoder::Range::estimated, StreamDecoder::Range::left_out}) {
    // Pieces of 1, 3 and 5 bytes cut through four-byte values, so the decoder has to carry a
    // partial value from one feed to the next; the larger pieces hold many values at once.
    for (const std::size_t piece : {1U, 3U, 4U, 5U, 64U, 1000U}) {
      SCOPED_TRACE(piece);
      KeepingSink sink;
      StreamDecoder decoder(sink, range);
      for (std::size_t at = 0; at < bytes.size(); at += piece) {
        // The last piece is usually shorter, and subspan must not be asked for more than is left.
        decoder.feed(
            std::span(bytes).subspan(at, std::min(piece, bytes.size() - at)));
      }
      ASSERT_TRUE(decoder.done());
      // One entry means that the sink was told the count once, however many pieces it came in.
      EXPECT_EQ(sink.starts, std::vector<std::uint32_t>{300});
      EXPECT_EQ(sink.values, values);
      EXPECT_EQ(decoder.reference(), 7U);
      EXPECT_EQ(decoder.trailing_bytes(), 3U);
      EXPECT_EQ(decoder.position().values_read, 300U);
      if (range == StreamDecoder::Range::estimated) {
        EXPECT_EQ(decoder.estimator().seen, 300U);
      }
    }
  }
}

TEST(StreamDecoder, StopsWhereTheSinkRefusesTheCount) {
  // Refusing the count ends decoding before any value is handed over, and the decoder then reports
  // stopped, not done.
  KeepingSink sink([](std::uint32_t) { return false; });
  StreamDecoder decoder(sink);
  decoder.feed(make_stream(some_values(), 7));
  EXPECT_TRUE(decoder.stopped());
  EXPECT_FALSE(decoder.done());
  EXPECT_EQ(sink.values.size(), 0U);
}

// Where a stream cut at each length ends, worked out from the length
// alone, must be where the decoder fed those bytes stands.
TEST(StreamDecoder, PositionAfterALengthIsWhereTheDecoderStops) {
  for (const std::uint32_t count : {0U, 1U, 3U}) {
    std::vector<std::uint32_t> values(count, 5);
    const Bytes bytes = make_stream(values, 1);
    // The count takes the first 4 bytes, so every cut from 4 on has a known count. The whole
    // length is left out: only unfinished streams are compared.
    for (std::size_t length = 4; length < bytes.size(); ++length) {
      SCOPED_TRACE(length);
      StreamDecoder decoder;
      decoder.feed(std::span(bytes).first(length));
      const StreamPosition fed = decoder.position();
      const StreamPosition worked_out = position_after(count, length);
      EXPECT_EQ(worked_out.field, fed.field);
      EXPECT_EQ(worked_out.value_count, fed.value_count);
      EXPECT_EQ(worked_out.values_read, fed.values_read);
      EXPECT_EQ(worked_out.partial_size, fed.partial_size);
      EXPECT_EQ(worked_out.bytes_read, fed.bytes_read);
    }
  }
  // After the 4 bytes of the count, 1'073'741'824 bytes remain, which is 268'435'456 whole values.
  // That is far below the count, so the position is still among the values. No stream of that size
  // has to be built.
  const StreamPosition huge = position_after(UINT32_MAX, 1'073'741'828);
  EXPECT_EQ(huge.values_read, 268'435'456U);
  EXPECT_EQ(huge.field, StreamPosition::Field::values);
}

}  // namespace
