// StreamInput: a whole stream and what trails it, and the length check of a
// file too short for its count.
#include "stream_io/stream_input.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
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

// A file written to while it is read, as decode appending to its own
// input does, is read only as far as it was long at the start, once its
// count says the stream fits there; a length that says less than the
// stream is not believed, and a pipe is read to its end.
TEST(StreamInput, AFileIsReadNoFurtherThanItsLengthWhenTheStreamFits) {
  const std::vector<std::uint32_t> values(1000, 7);
  Bytes bytes = make_stream(values, 1);
  const auto stream_bytes = static_cast<long long>(bytes.size());
  bytes.insert(bytes.end(), 5000, 0);  // written since the length was taken
  const struct {
    long long available;
    std::uint64_t trailing;
  } cases[] = {
      {stream_bytes, 0},
      {stream_bytes + 3, 3},
      {stream_bytes - 1, 5000},  // less than the stream: read to the end
      {-1, 5000},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(testing::Message() << "length " << row.available);
    ChunkedSource source(bytes, {1024});
    StreamInput input(source, row.available);
    KeepingSink sink;
    StreamDecoder decoder(sink);
    ASSERT_TRUE(input.read(decoder));
    ASSERT_TRUE(input.read_rest(decoder));
    EXPECT_EQ(sink.values, values);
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

// Stops the decoder at a count the file is too short for, as a reader
// that writes values out as they come does.
class CheckingSink final : public ValueSink {
 public:
  explicit CheckingSink(const StreamInput& input) : input_(input) {}
  bool start(std::uint32_t value_count) override {
    return !input_.too_short_for(value_count);
  }
  void take(const unsigned char* /*bytes*/, std::size_t /*count*/) override {}

 private:
  const StreamInput& input_;
};

// A file whose length says less than it holds (one in /proc says 0) and
// too little for its count is reported from what was read: a length below
// the count's own 4 bytes once wrapped to 4294967295 values read.
TEST(StreamInput, AFileLongerThanItsLengthIsReportedFromWhatWasRead) {
  const Bytes bytes = {0xff, 0xff, 0xff, 0xff, 5, 0, 0, 0, 7, 0, 0, 0};
  for (const long long available : {0LL, 3LL, 8LL}) {
    SCOPED_TRACE(testing::Message() << "length " << available);
    ChunkedSource source(bytes, {bytes.size()});
    StreamInput input(source, available);
    CheckingSink sink(input);
    StreamDecoder decoder(sink);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(input.read(decoder));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("input ends after 2 of 4294967295 values (expected "
                        "at least 17179869188 bytes, found 12)\n"),
              std::string::npos)
        << said;
  }
}

}  // namespace
