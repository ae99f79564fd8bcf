// StreamInput: a stream read from standard input in large blocks.
#include "stream_io/stream_input.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>

#include "src/stream_format.h"
#include "standard_streams/exit_status.h"
#include "stream_io/mapped_input.h"
#include "toolkit/report.h"
#include "toolkit/tool_platform.h"

namespace {

// A file read no further than its length at the start, once its count
// says the stream fits in that length: what is written to it since is not
// the stream's, such as decode's own output appended to it (decode < f >>
// f), which would otherwise be read as bytes after the reference. A pipe,
// and a file whose length says less than its stream (one in /proc says 0),
// are read to their end.
class UpToLength final : public ByteSource {
 public:
  UpToLength(ByteSource& input, const StreamDecoder& decoder, long long length)
      : input_(input), decoder_(decoder), length_(length) {}

  ReadResult read(std::span<unsigned char> into) override {
    const StreamPosition position = decoder_.position();
    if (length_ <= 0 || position.field == StreamPosition::Field::value_count ||
        static_cast<std::uint64_t>(length_) <
            stream_format::minimum_size(position.value_count)) {
      return input_.read(into);
    }
    const auto length = static_cast<std::uint64_t>(length_);
    if (position.bytes_read >= length) {
      return {0, 0};
    }
    return input_.read(into.first(static_cast<std::size_t>(
        std::min<std::uint64_t>(into.size(), length - position.bytes_read))));
  }

 private:
  ByteSource& input_;
  const StreamDecoder& decoder_;
  long long length_;
};

}  // namespace

StreamInput::StreamInput() : input_(standard_input_), buffer_(block_bytes) {
  estimate_platform::prepare_standard_input();
  available_ = tool_platform::standard_input_bytes_left();
}

StreamInput::StreamInput(ByteSource& source, long long available)
    : input_(source), buffer_(block_bytes), available_(available) {}

bool StreamInput::too_short_for(std::uint32_t value_count) const {
  return is_file() && static_cast<unsigned long long>(available_) <
                          stream_format::minimum_size(value_count);
}

bool StreamInput::read(StreamDecoder& decoder, Reading reading) {
  // Only standard input is mapped, not a source tests hand in.
  if (reading == Reading::mapped && &input_ == &standard_input_) {
    if (std::optional<MappedInput> file =
            MappedInput::standard_input(file_window_bytes)) {
      // No window past the one the stream ends in: mapping one moves the
      // position past bytes the trailing count would then not see.
      while (!decoder.done() && !decoder.stopped()) {
        const std::span<const unsigned char> window = file->next();
        if (window.empty()) {
          break;
        }
        decoder.feed(window);
      }
    }
  }
  // What the file has past its windows, or all of a pipe.
  UpToLength file(input_, decoder, available_);
  return check_read(read_stream(file, buffer_, decoder), decoder);
}

bool StreamInput::check_read(int error, const StreamDecoder& decoder) const {
  if (error != 0) {
    report_read_failure(error, decoder.position());
    return false;
  }
  if (decoder.stopped()) {
    // Where the stream will end, from the file's length, before reading it:
    // no less than what was read already, where the length said less (a
    // file in /proc says 0).
    const StreamPosition position = decoder.position();
    report_read_failure(
        0, position_after(position.value_count,
                          std::max(static_cast<std::uint64_t>(available_),
                                   position.bytes_read)));
    return false;
  }
  if (!decoder.done()) {
    report_read_failure(0, decoder.position());
    return false;
  }
  return true;
}

bool StreamInput::read_rest(StreamDecoder& decoder) {
  UpToLength file(input_, decoder, available_);
  if (const int error = read_trailing_bytes(file, buffer_, decoder);
      error != 0) {
    report_read_failure(error, decoder.position());
    return false;
  }
  return true;
}

int report_read_failure(int error, const StreamPosition& position) {
  report(error != 0 ? read_error_text(error) : truncated_input_text(position));
  return exit_failure;
}
