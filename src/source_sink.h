// ByteSource and TextSink: the driver's two doors to the outside.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

// The driver's two narrow doors to the outside, so that tests and the fuzzer
// can run it in-process on any bytes.

struct ReadResult {
  std::size_t size;  // bytes placed at the start of the buffer
  int error;         // an errno value, or 0; size 0 and error 0: end of input
};

class ByteSource {
 public:
  // Reads at most into.size() bytes into `into`; any count from 1 up is fine.
  virtual ReadResult read(std::span<unsigned char> into) = 0;

 protected:
  ~ByteSource() = default;
};

class TextSink {
 public:
  // Each returns 0 on success and otherwise an errno value.
  virtual int write(std::string_view text) = 0;
  virtual int flush() = 0;

 protected:
  ~TextSink() = default;
};
