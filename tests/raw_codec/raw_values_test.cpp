// RawValueReader and the length check: raw arrays in any pieces, and the
// inputs that are not one.
#include "raw_codec/raw_values.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using test_support::Bytes;
using test_support::ChunkedSource;

Bytes raw_array(const std::vector<std::uint32_t>& values) {
  Bytes bytes;
  for (const std::uint32_t value : values) {
    test_support::append_u32(bytes, value);
  }
  return bytes;
}

// Everything the reader hands out until it stops, and why it stopped.
struct ReadAll {
  std::vector<std::uint32_t> values;
  std::string problem;
};
ReadAll read_all(RawValueReader& reader) {
  ReadAll all;
  std::span<const std::uint32_t> block;
  Problem problem;
  while (!(problem = reader.next(block)) && !block.empty()) {
    all.values.insert(all.values.end(), block.begin(), block.end());
  }
  all.problem = problem.text();
  return all;
}

TEST(RawValues, LengthProblems) {
  const std::uint64_t most_bytes = std::uint64_t{4} * UINT32_MAX;
  const struct {
    std::uint64_t length;
    std::string problem;
  } rows[] = {
      {0, ""},
      {4, ""},
      {1,
       "raw input is 1 byte, not a whole number of 4-byte values (1 byte "
       "left over)"},
      {10,
       "raw input is 10 bytes, not a whole number of 4-byte values (2 "
       "bytes left over)"},
      {most_bytes, ""},
      {most_bytes + 3,
       "raw input is 17179869183 bytes, not a whole number of 4-byte values "
       "(3 bytes left over)"},
      {most_bytes + 4,
       "raw input is 17179869184 bytes, 4294967296 values, but a stream "
       "holds at most 4294967295"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(raw_values::check_length(row.length).text(), row.problem)
        << row.length;
  }
}

// Values split between reads, and blocks smaller than the input, come out
// whole and in order; the extremes survive the decoding.
TEST(RawValueReader, ReadsValuesInAnyPieces) {
  std::vector<std::uint32_t> values = {0, 4294967295U, 1, 0x01020304U};
  for (std::uint32_t i = 0; i < 1000; ++i) {
    values.push_back(i * 2654435761U);
  }
  for (const std::size_t piece : {1U, 2U, 3U, 5U, 4096U}) {
    for (const std::size_t block : {1U, 3U, 1024U}) {
      SCOPED_TRACE(testing::Message() << piece << " " << block);
      ChunkedSource source(raw_array(values), {piece});
      RawValueReader reader(source, block);
      const ReadAll all = read_all(reader);
      EXPECT_EQ(all.values, values);
      EXPECT_EQ(all.problem, "");
    }
  }
}

TEST(RawValueReader, EmptyInputIsNoValues) {
  ChunkedSource source({});
  RawValueReader reader(source);
  const ReadAll all = read_all(reader);
  EXPECT_TRUE(all.values.empty());
  EXPECT_EQ(all.problem, "");
}

TEST(RawValueReader, InputEndingInsideAValueFails) {
  Bytes bytes = raw_array({7, 8});
  bytes.insert(bytes.end(), {1, 2, 3});
  for (const std::size_t piece : {1U, 11U}) {
    ChunkedSource source(bytes, {piece});
    RawValueReader reader(source, 1);
    const std::string said =
        "raw input is 11 bytes, not a whole number of 4-byte values (3 "
        "bytes left over)";
    EXPECT_EQ(read_all(reader).problem, said);
    // Once failed it stays failed.
    std::span<const std::uint32_t> block;
    EXPECT_EQ(reader.next(block).text(), said);
    EXPECT_TRUE(block.empty());
  }
}

TEST(RawValueReader, ReadErrorFails) {
  ChunkedSource source(raw_array({7, 8}), {5}, EIO);
  RawValueReader reader(source);
  const std::string said = read_all(reader).problem;
  EXPECT_EQ(said.rfind("cannot read standard input: ", 0), 0U) << said;
}

// Fills every read without writing to it: input without end, at no cost.
class EndlessSource final : public ByteSource {
 public:
  ReadResult read(std::span<unsigned char> into) override {
    return {into.size(), 0};
  }
};

// A pipe may bring more values than a count can announce; the reader stops
// there instead of reading on, and hands out no value past the last one a
// stream could hold.
TEST(RawValueReader, StopsPastTheMostValuesAStreamHolds) {
  EndlessSource source;
  RawValueReader reader(source);
  std::uint64_t handed = 0;
  std::span<const std::uint32_t> block;
  Problem problem;
  while (!(problem = reader.next(block)) && !block.empty()) {
    handed += block.size();
  }
  EXPECT_LE(handed, raw_values::most_values);
  EXPECT_GT(handed,
            raw_values::most_values - RawValueReader::default_block_values);
  EXPECT_EQ(problem.text(),
            "raw input holds more than 4294967295 values, the most a stream "
            "holds");
}

}  // namespace
