// Writes to a C stream that say how they failed, for every program.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

#include "source_sink.h"

// Each returns 0, or the errno value of the failure: EIO when the C library
// failed without setting one (a short fwrite on some systems does).
int checked_write(std::FILE* stream, const void* bytes, std::size_t size);
// Flushes `stream` and checks its error flag, so that an earlier buffered
// write that failed is not missed.
int checked_flush(std::FILE* stream);
// Closes `stream`, flushing it first; the stream is gone even on failure.
int checked_close(std::FILE* stream);

// A C stream as a TextSink.
class StreamSink final : public TextSink {
 public:
  explicit StreamSink(std::FILE* stream) : stream_(stream) {}

  int write(std::string_view text) override {
    return checked_write(stream_, text.data(), text.size());
  }
  int flush() override { return checked_flush(stream_); }

 private:
  std::FILE* stream_;
};
