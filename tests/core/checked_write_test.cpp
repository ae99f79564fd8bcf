// Checked writes and the sink over them: each failure as the errno the system
// gave.
#include "standard_streams/checked_write.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "src/stream_sink.h"

namespace {

// A write the C library buffers fails only at the flush, and the error it
// gives is the system's, not the bare EIO of an error flag.
TEST(CheckedWrite, ReportsAFullDeviceAtTheFlush) {
  std::FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr) {
    GTEST_SKIP() << "no /dev/full here";
  }
  EXPECT_EQ(checked_write(full, "Out: 1.00\n", 10), 0);
  EXPECT_EQ(checked_flush(full), ENOSPC);
  // The error flag stays: a later flush still fails.
  EXPECT_NE(checked_flush(full), 0);
  (void)std::fclose(full);
}

TEST(CheckedWrite, ReportsAWriteLargerThanTheBuffer) {
  std::FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr) {
    GTEST_SKIP() << "no /dev/full here";
  }
  const std::string large(std::size_t{1} << 20, 'x');
  EXPECT_EQ(checked_write(full, large.data(), large.size()), ENOSPC);
  EXPECT_NE(checked_close(full), 0);
}

TEST(CheckedWrite, SucceedsOnAWritableStream) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  StreamSink sink(file);
  EXPECT_EQ(sink.write("Correct: 2\n"), 0);
  EXPECT_EQ(sink.flush(), 0);
  EXPECT_EQ(checked_close(file), 0);
}

}  // namespace
