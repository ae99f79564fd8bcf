// u32stream decode --output raw: a stream's values alone, as a raw array.
#include "commands.h"
#include "decode_sink.h"
#include "out_of_memory.h"
#include "src/stream_format.h"
#include "stream_io/stream_output.h"
#include "toolkit/output_writer.h"
#include "toolkit/report.h"
#include "toolkit/tool_platform.h"

namespace {

// The values' bytes in the stream are already the raw array's.
class RawWriter final : public DecodeSink {
 public:
  RawWriter(const StreamInput& input, OutputWriter& out)
      : DecodeSink(input), out_(out) {}

 private:
  void start_direct(std::uint32_t /*value_count*/) override {}
  void write_direct(const unsigned char* bytes, std::size_t count) override {
    out_.write({bytes, count * stream_format::field_size});
  }

  OutputWriter& out_;
};

int decode_raw() {
  StreamInput input;
  OutputWriter out;
  tool_platform::use_binary_standard_output();
  RawWriter sink(input, out);
  // The array needs no range: the values are not scanned for it.
  StreamDecoder decoder(sink, StreamDecoder::Range::left_out);
  // Writing a block costs far less than reading it: reading ahead measured
  // slower (bench/raw_arrays.sh, decode --output raw).
  if (!decode_whole_stream(input, decoder, sink, StreamInput::Reading::in_turn,
                           "decode --output raw")) {
    return exit_failure;
  }
  sink.held().for_each_chunk(
      [&](std::span<const std::uint32_t> chunk) { write_fields(out, chunk); });
  return finish_output(out.finish());
}

}  // namespace

int run_decode_raw() {
  // As decode's text: a regular file is cut back on failure.
  return cut_back_on_failure([] {
    return run_with_start_memory("decode --output raw",
                                 [] { return decode_raw(); });
  });
}
