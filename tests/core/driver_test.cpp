// The driver on whole, short and broken streams.
#include "src/driver.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using test_support::Bytes;
using test_support::CaptureSink;
using test_support::ChunkedSource;
using test_support::make_stream;

// Drives run() on streams held in memory and compares the exit status and the exact text on both
// sinks. The two run_on helpers supply the buffer and sinks and gather the result in an Outcome;
// the one taking bytes wraps them in a source without a read error. A table of cut streams covers
// each place where input can end, and the remaining tests cover decoding, read and write errors,
// and where reading stops.
struct Outcome {
  int status;
  std::string output;
  std::string errors;
};

// write_error goes to the output sink alone; the errors sink keeps working, so the message about
// the failed write can be captured.
Outcome run_on(ChunkedSource& source, std::size_t buffer_size = 64,
               int write_error = 0) {
  std::vector<unsigned char> buffer(buffer_size);
  CaptureSink output(write_error);
  CaptureSink errors;
  const int status = run(source, buffer, output, errors);
  return {status, output.text(), errors.text()};
}

Outcome run_on(const Bytes& bytes, std::vector<std::size_t> chunks = {},
               std::size_t buffer_size = 64) {
  ChunkedSource source(bytes, std::move(chunks));
  return run_on(source, buffer_size);
}

TEST(Driver, ReportsEstimateAndReference) {
  // The two numbers need not agree: an estimate of 3.00 beside a reference of 2 is still a
  // success, since the reference is only printed.
  const Outcome outcome = run_on(make_stream({5, 7, 5}, 2));
  EXPECT_EQ(outcome.status, exit_success);
  EXPECT_EQ(outcome.output, "Out: 3.00\nCorrect: 2\n");
  EXPECT_EQ(outcome.errors, "");
}

TEST(Driver, DecodesFieldsLeastSignificantByteFirst) {
  // The last field is 0x000A0D1A, which is 658714. Read in the opposite order it would be
  // 0x1A0D0A00, or 437062144.
  const Bytes bytes = {1, 0, 0, 0, 0x01, 0x02, 0x03, 0x04, 0x1A, 0x0D, 0x0A, 0};
  EXPECT_EQ(run_on(bytes).output, "Out: 1.00\nCorrect: 658714\n");
}

struct Truncation {
  const char* name;
  Bytes bytes;
  const char* message;
};

class ShortStreams : public testing::TestWithParam<Truncation> {};

TEST_P(ShortStreams, FailWithOneLineAndNoOutput) {
  // One byte at a time splits every field, three bytes make reads straddle fields, and 0 stands
  // for an empty chunk list. The message must be the same however the bytes arrive.
  for (const std::size_t chunk :
       {std::size_t{1}, std::size_t{3}, std::size_t{0}}) {
    std::vector<std::size_t> chunks;
    if (chunk != 0) {
      chunks.push_back(chunk);
    }
    const Outcome outcome = run_on(GetParam().bytes, chunks);
    EXPECT_EQ(outcome.status, exit_failure);
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.errors,
              std::string("range-estimate: ") + GetParam().message + "\n");
  }
}

// Works on its own copy, so the shared stream stays whole. The size must not exceed the stream's,
// or resize would pad it with zero bytes.
Bytes head(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// 24 bytes: the count ends at 4, the values at 20 and the reference at 24. A cut at 14 thus leaves
// two whole values and 2 bytes of the third.
const Bytes four_values = make_stream({10, 20, 30, 40}, 4);

// The last row needs 64-bit arithmetic: 8 + 4 * 4294967295 is 17179869188, which would wrap in 32
// bits.
INSTANTIATE_TEST_SUITE_P(
    Table, ShortStreams,
    testing::Values(
        Truncation{"empty",
                   {},
                   "input is empty; expected a 4-byte value count (at least "
                   "8 bytes)"},
        Truncation{"partial_count", head(four_values, 3),
                   "input ends after 3 of the 4 bytes of the value count "
                   "(expected at least 8 bytes, found 3)"},
        Truncation{"no_values", head(four_values, 4),
                   "input ends after 0 of 4 values (expected at least 24 "
                   "bytes, found 4)"},
        Truncation{"among_values", head(four_values, 12),
                   "input ends after 2 of 4 values (expected at least 24 "
                   "bytes, found 12)"},
        Truncation{"partial_value", head(four_values, 14),
                   "input ends after 2 of 4 values and 2 of the 4 bytes of "
                   "the next (expected at least 24 bytes, found 14)"},
        Truncation{"no_reference", head(four_values, 20),
                   "input ends before the reference, after all 4 values "
                   "(expected at least 24 bytes, found 20)"},
        Truncation{"partial_reference", head(four_values, 23),
                   "input ends after 3 of the 4 bytes of the reference "
                   "(expected at least 24 bytes, found 23)"},
        Truncation{"no_reference_after_zero_count",
                   {0, 0, 0, 0},
                   "input ends before the reference, after all 0 values "
                   "(expected at least 8 bytes, found 4)"},
        Truncation{"largest_count_and_no_values",
                   {0xFF, 0xFF, 0xFF, 0xFF},
                   "input ends after 0 of 4294967295 values (expected at "
                   "least 17179869188 bytes, found 4)"}),
    [](const testing::TestParamInfo<Truncation>& row) {
      // GoogleTest makes this part of the test's name, so each row's name must be unique and hold
      // only letters, digits and underscores.
      return row.param.name;
    });

TEST(Driver, ReadErrorIsReportedWithTheSystemReason) {
  // Nine bytes end inside the second value, where a plain end of input would be reported as too
  // short; with EIO the read error must be reported instead.
  ChunkedSource source(head(four_values, 9), {}, EIO);
  const Outcome outcome = run_on(source);
  EXPECT_EQ(outcome.status, exit_failure);
  EXPECT_EQ(outcome.output, "");
  EXPECT_EQ(outcome.errors,
            std::string("range-estimate: cannot read standard input: ") +
                std::strerror(EIO) + "\n");
}

TEST(Driver, WriteErrorIsReportedWithTheSystemReason) {
  ChunkedSource source(four_values);
  const Outcome outcome = run_on(source, 64, ENOSPC);
  EXPECT_EQ(outcome.status, exit_failure);
  EXPECT_EQ(outcome.errors,
            std::string("range-estimate: cannot write standard output: ") +
                std::strerror(ENOSPC) + "\n");
}

TEST(Driver, StopsReadingAfterTheReference) {
  // A source that fails after the reference must not be read again.
  ChunkedSource source(four_values, {}, EIO);
  // The buffer is exactly the stream's 24 bytes, so one read can deliver it all. Another read
  // would meet EIO and turn the status into a failure.
  EXPECT_EQ(run_on(source, four_values.size()).status, exit_success);
}

}  // namespace
