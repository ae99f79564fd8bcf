// StreamInput: a stream read from standard input in large blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "src/platform.h"
#include "src/stream_decoder.h"

// The stream on standard input, read in large blocks through StreamDecoder.
// When standard input is a regular file its length is known before the
// first read, so a stream that cannot fit is refused at its count.
class StreamInput {
 public:
  // Standard input, prepared for reading.
  StreamInput();
  // Any source; `available` is how many bytes it holds when that is known
  // (a file's length), else -1.
  StreamInput(ByteSource& source, long long available);
  StreamInput(const StreamInput&) = delete;
  StreamInput& operator=(const StreamInput&) = delete;

  // 1 MiB reads: few system calls, and the block stays in cache while the
  // values are used.
  static constexpr std::size_t block_bytes = std::size_t{1} << 20;

  // Whether standard input is a file too short for a stream of
  // `value_count` values. Always false for a pipe.
  [[nodiscard]] bool too_short_for(std::uint32_t value_count) const;
  [[nodiscard]] bool is_file() const { return available_ >= 0; }

  // How a file is read: each block in its turn, or in place through a
  // mapping, windows of file_window_bytes (see MappedInput), for a sink that
  // works as fast as the bytes come. A pipe is read in turn.
  enum class Reading { in_turn, mapped };
  static constexpr std::size_t file_window_bytes = std::size_t{8} << 20;

  // Reads the whole stream into `decoder`, a file no further than its
  // length at the start when its stream fits there. On a short stream, a
  // read error or a sink that stopped at a too-short file's count, reports
  // it and returns false.
  bool read(StreamDecoder& decoder, Reading reading = Reading::in_turn);
  // Reads the bytes after the stream into `decoder`, which counts them;
  // reports a read error and returns false. Like read(), it reads a file
  // no further than its length at the start.
  bool read_rest(StreamDecoder& decoder);

 private:
  // Reports what ended reading the stream, after `error`; whether the
  // stream was read whole.
  bool check_read(int error, const StreamDecoder& decoder) const;

  estimate_platform::StandardInput standard_input_;
  ByteSource& input_;
  std::vector<unsigned char> buffer_;
  long long available_ = -1;  // bytes left in the file at the start
};

// Reports a failed stream read: a read error (an errno value), or input
// that ends short when `error` is 0. Returns exit_failure.
int report_read_failure(int error, const StreamPosition& position);
