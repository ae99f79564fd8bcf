// A C stream as a TextSink.
#pragma once

#include <cstdio>
#include <string_view>

#include "source_sink.h"
#include "standard_streams/checked_write.h"

// A C stream as the driver's TextSink, every write checked.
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
