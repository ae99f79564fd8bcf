/*
 * Runs in-memory streams through a StreamInput into a StreamDecoder and its sink, checking a full
 * read in pieces and a refusal at the count.
 */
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

class KeepingSink final : public ValueSink {
 public:
  // Holds a reference, so the input must outlive the sink.
  explicit KeepingSink(const StreamInput& input) : input_(input) {}

  bool start(std::uint32_t value_count) override {
    // Recorded before the answer, so a refused count still shows in starts.
    starts.push_back(value_count);
    return !input_.too_short_for(value_count);
  }
  void take(const unsigned char* bytes, std::size_t count) override {
    for (std::size_t i = 0; i < count; ++i) {
      // count is in values, not bytes, hence the step of 4.
      values.push_back(stream_format::load_u32le(bytes + 4 * i));
    }
  }

  std::vector<std::uint32_t> starts;
  std::vector<std::uint32_t> values;

 private:
  const StreamInput& input_;
};

// What decode and info read through: any source, in any pieces.
TEST(StreamInput, ReadsAStreamInAnyPieces) {
  const std::vector<std::uint32_t> values = {5, 0, 4294967295U, 7, 5};
  Bytes bytes = make_stream(values, 3);
  bytes.insert(bytes.end(), {9, 9});
  // The input is 4 + 20 + 4 + 2 = 30 bytes: 1, 3 and 5 split fields, 64 takes it whole.
  for (const std::size_t piece : {1U, 3U, 5U, 64U}) {
    SCOPED_TRACE(piece);
    ChunkedSource source(bytes, {piece});
    // -1 means the length is unknown, so no count is refused.
    StreamInput input(source, -1);
    KeepingSink sink(input);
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
  // The stream is 4 + 4000 + 4 = 4008 bytes and the source holds them all; only the stated length,
  // 4007, causes the refusal.
  StreamInput input(source, static_cast<long long>(bytes.size()) - 1);
  KeepingSink sink(input);
  StreamDecoder decoder(sink);
  EXPECT_FALSE(input.read(decoder));
  EXPECT_EQ(sink.starts, std::vector<std::uint32_t>{1000});
  EXPECT_TRUE(sink.values.empty());
}

}  // namespace
