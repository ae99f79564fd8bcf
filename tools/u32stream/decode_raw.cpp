// u32stream decode --output raw: a stream's values alone, as a raw array.
#include <new>

#include "commands.h"
#include "output_writer.h"
#include "report.h"
#include "stream_format.h"
#include "stream_input.h"
#include "tool_platform.h"
#include "value_store.h"

namespace {

// A file that holds the whole stream is written out as it is read, in
// constant memory: the values' bytes are already the raw array's. A
// too-short file is refused at its count. From a pipe the values are held
// (4 bytes each) until the reference has been read, so that a short stream
// writes nothing.
class RawWriter final : public ValueSink {
 public:
  RawWriter(const StreamInput& input, OutputWriter& out)
      : input_(input), out_(out) {}

  bool start(std::uint32_t value_count) override {
    if (input_.too_short_for(value_count)) {
      return false;
    }
    direct_ = input_.is_file();
    return true;
  }

  void take(const unsigned char* bytes, std::size_t count) override {
    if (direct_) {
      out_.write({bytes, count * stream_format::field_size});
      return;
    }
    for (std::size_t i = 0; i < count; ++i) {
      held_.push_back(
          stream_format::load_u32le(bytes + i * stream_format::field_size));
    }
  }

  [[nodiscard]] bool direct() const { return direct_; }
  [[nodiscard]] const ValueStore& held() const { return held_; }

 private:
  const StreamInput& input_;
  OutputWriter& out_;
  ValueStore held_;
  bool direct_ = false;
};

}  // namespace

int run_decode_raw() {
  StreamInput input;
  OutputWriter out;
  platform::use_binary_standard_output();
  RawWriter sink(input, out);
  StreamDecoder decoder(sink);
  try {
    if (!input.read(decoder)) {
      return exit_failure;
    }
  } catch (const std::bad_alloc&) {
    report(
        "out of memory holding the values of a stream read from a pipe (4 "
        "bytes each, %u so far); decode a file (decode --output raw < FILE) "
        "to write them as they are read",
        static_cast<unsigned>(decoder.position().values_read));
    return exit_failure;
  }
  if (!input.read_rest(decoder)) {
    return exit_failure;
  }
  if (const std::uint64_t trailing = decoder.trailing_bytes(); trailing > 0) {
    report("warning: ignored %llu byte%s after the reference",
           static_cast<unsigned long long>(trailing), trailing == 1 ? "" : "s");
  }
  sink.held().for_each_chunk(
      [&](std::span<const std::uint32_t> chunk) { out.write_u32s(chunk); });
  return finish_output(out.finish());
}
