// decode's way through a stream, shared by its forms of output.
#include "decode_sink.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "report.h"
#include "stream_format.h"

bool DecodeSink::start(std::uint32_t value_count) {
  if (input_.too_short_for(value_count)) {
    return false;
  }
  direct_ = input_.is_file();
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

bool decode_whole_stream(StreamInput& input, StreamDecoder& decoder,
                         const DecodeSink& sink, StreamInput::Reading reading,
                         const char* direct_memory, const char* command) {
  try {
    if (!input.read(decoder, reading)) {
      return false;
    }
  } catch (const std::bad_alloc&) {
    if (sink.direct()) {
      report("%s", direct_memory);
    } else {
      report(
          "out of memory holding the values of a stream read from a pipe "
          "(4 bytes each, %u so far); decode a file (%s < FILE) to write "
          "them as they are read",
          static_cast<unsigned>(decoder.position().values_read), command);
    }
    return false;
  }
  if (!input.read_rest(decoder)) {
    return false;
  }
  if (const std::uint64_t trailing = decoder.trailing_bytes(); trailing > 0) {
    report("warning: ignored %llu byte%s after the reference",
           static_cast<unsigned long long>(trailing), trailing == 1 ? "" : "s");
  }
  return true;
}
