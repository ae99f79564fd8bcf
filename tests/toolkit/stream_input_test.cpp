#include "stream_input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "stream_format.h"
#include "test_support.h"

namespace {

using test_support::Bytes;
using test_support::ChunkedSource;
using test_support::make_stream;

using test_support::KeepingSink;

// The sinks of decode and info: refuse a source too short for its count.
KeepingSink sink_for(const StreamInput& input) {
  return KeepingSink(
      [&input](std::uint32_t count) { return !input.too_short_for(count); });
}

// What decode and info read through: any source, in any pieces.
TEST(StreamInput, ReadsAStreamInAnyPieces) {
  const std::vector<std::uint32_t> values = {5, 0, 4294967295U, 7, 5};
  Bytes bytes = make_stream(values, 3);
  bytes.insert(bytes.end(), {9, 9});
  for (const std::size_t piece : {1U, 3U, 5U, 64U}) {
    SCOPED_TRACE(piece);
    ChunkedSource source(bytes, {piece});
    StreamInput input(source, -1);
    KeepingSink sink = sink_for(input);
    StreamDecoder decoder(sink);
    ASSERT_TRUE(input.read(decoder));
    ASSERT_TRUE(input.read_rest(decoder));
    EXPECT_EQ(sink.values, values);
    EXPECT_EQ(decoder.reference(), 3U);
    EXPECT_EQ(decoder.trailing_bytes(), 2U);
  }
}

// A source whose length is known and too short for its count is refused
// at the count: no value is handed on.
TEST(StreamInput, RefusesAShortFileAtItsCount) {
  const Bytes bytes = make_stream(std::vector<std::uint32_t>(1000, 5), 3);
  ChunkedSource source(bytes, {64});
  StreamInput input(source, static_cast<long long>(bytes.size()) - 1);
  KeepingSink sink = sink_for(input);
  StreamDecoder decoder(sink);
  EXPECT_FALSE(input.read(decoder));
  EXPECT_EQ(sink.starts, std::vector<std::uint32_t>{1000});
  EXPECT_TRUE(sink.values.empty());
}

}  // namespace
