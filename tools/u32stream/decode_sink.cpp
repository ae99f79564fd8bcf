// decode's way through a stream, shared by its forms of output.
#include "decode_sink.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "out_of_memory.h"
#include "src/stream_format.h"
#include "toolkit/report.h"

// Returning false comes before any room is made or anything is written, so a refused stream leaves
// the output untouched. direct_ is settled here once, and take() relies on it for every later run
// of values.
bool DecodeSink::start(std::uint32_t value_count) {
  if (input_.too_short_for(value_count)) {
    return false;
  }
  direct_ = input_.is_file();
  // Set ahead of the call: if make_room() throws, this stage is what report_memory() picks its
  // message by.
  stage_ = Stage::making_room;
  make_room(value_count);
  stage_ = Stage::taking;
  if (direct_) {
    start_direct(value_count);
  }
  return true;
}

void DecodeSink::take(const unsigned char* bytes, std::size_t count) {
  if (direct_) {
    write_direct(bytes, count);
    return;
  }
  // Decoded a batch at a time and appended at once: the store's checks are
  // paid once a batch, not once a value.
  std::uint32_t batch[1024];
  // 2500 values go in as batches of 1024, 1024 and 452; a count of 0 appends nothing.
  while (count > 0) {
    const std::size_t take = std::min(count, std::size(batch));
    for (std::size_t i = 0; i < take; ++i) {
      batch[i] =
          stream_format::load_u32le(bytes + i * stream_format::field_size);
    }
    held_.append({batch, take});
    bytes += take * stream_format::field_size;
    count -= take;
  }
}

namespace {

// What `command` was getting when memory ran out while it read the stream.
void report_memory(const DecodeSink& sink, const char* command) {
  const std::uint64_t held = sink.held().size();
  switch (sink.stage()) {
    case DecodeSink::Stage::reading_count:
      report("out of memory for the blocks %s reads its input in", command);
      return;
    case DecodeSink::Stage::making_room:
      // LineWriter sets its room_bytes() before it resizes its texts, so the size is known here
      // even when the resize threw.
      report(
          "out of memory for the %llu MiB of text %s formats at a time, "
          "before writing any",
          mib_rounded_up(sink.room_bytes()), command);
      return;
    // direct() tells a file from a pipe here because start() has set it by now; before that it is
    // false for both.
    case DecodeSink::Stage::taking:
      if (sink.direct()) {
        report("out of memory decoding a stream from a file");
      } else if (held == 0) {
        report(
            "out of memory before holding any of the values of a stream "
            "read from a pipe (4 bytes each); decode a file (%s < FILE) to "
            "write them as they are read",
            command);
      } else {
        report(
            "out of memory holding the values of a stream read from a pipe "
            "(4 bytes each, %llu so far); decode a file (%s < FILE) to write "
            "them as they are read",
            static_cast<unsigned long long>(held), command);
      }
      return;
  }
}

}  // namespace

// `sink` has to be the one `decoder` feeds, since its stage and held values explain a
// std::bad_alloc thrown inside read().
bool decode_whole_stream(StreamInput& input, StreamDecoder& decoder,
                         const DecodeSink& sink, StreamInput::Reading reading,
                         const char* command) {
  try {
    if (!input.read(decoder, reading)) {
      return false;
    }
  } catch (const std::bad_alloc&) {
    report_memory(sink, command);
    return false;
  }
  // Comes before the trailing bytes are looked at, so that their number covers the input to its
  // end.
  if (!input.read_rest(decoder)) {
    return false;
  }
  // Trailing bytes only warn: the values and reference are already complete, so the result is
  // still true.
  if (const std::uint64_t trailing = decoder.trailing_bytes(); trailing > 0) {
    report("warning: ignored %llu byte%s after the reference",
           static_cast<unsigned long long>(trailing), trailing == 1 ? "" : "s");
  }
  return true;
}
