// u32stream decode: a stream to text that `encode` reads back.

#include <vector>

#include "commands.h"
#include "decimal_lines.h"
#include "decode_sink.h"
#include "output_writer.h"
#include "report.h"
#include "stream_format.h"
#include "team.h"

namespace {

// Text lines, written as the values are read from a file.
class LineWriter final : public DecodeSink {
 public:
  LineWriter(const StreamInput& input, OutputWriter& out)
      : DecodeSink(input), out_(out) {}

 private:
  void start_direct(std::uint32_t value_count) override {
    out_.write_line("# count ", value_count);
  }
  void write_direct(const unsigned char* bytes, std::size_t count) override {
    write_lines(bytes, count);
  }

  // Large runs of values are formatted in parts on the team, each into a
  // text of its own, and written in order.
  void write_lines(const unsigned char* bytes, std::size_t count) {
    Team& team = Team::shared();
    if (count < parallel_minimum || team.threads() == 1) {
      write_encoded_decimal_lines(out_, bytes, count);
      return;
    }
    texts_.resize(team.threads());
    const std::size_t parts = texts_.size();
    // The room is made on this thread, so that the threads never allocate.
    for (std::size_t part = 0; part < parts; ++part) {
      const std::size_t size =
          count * (part + 1) / parts - count * part / parts;
      texts_[part].resize(size * 11 + decimal_digits::line_room);
    }
    team.run(static_cast<unsigned>(parts), [&](unsigned part) {
      const std::size_t first = count * part / parts;
      const std::size_t size = count * (part + 1) / parts - first;
      std::vector<unsigned char>& text = texts_[part];
      const unsigned char* end = decimal_digits::write_encoded_lines(
          bytes + first * stream_format::field_size, size, text.data());
      text.resize(static_cast<std::size_t>(end - text.data()));
    });
    for (const std::vector<unsigned char>& text : texts_) {
      out_.write(text);
    }
  }

  // Fewer values than this are quicker formatted here than handed out
  // (bench/u32stream.sh, case decode).
  static constexpr std::size_t parallel_minimum = 16384;

  OutputWriter& out_;
  std::vector<std::vector<unsigned char>> texts_;
};

}  // namespace

int run_decode() {
  StreamInput input;
  OutputWriter out;
  LineWriter sink(input, out);
  StreamDecoder decoder(sink);
  if (!decode_whole_stream(
          input, decoder, sink,
          "out of memory for the few MiB of text that decode formats at a "
          "time",
          "decode")) {
    return exit_failure;
  }

  if (!sink.direct()) {
    out.write_line("# count ", decoder.position().value_count);
    sink.held().for_each_chunk([&](std::span<const std::uint32_t> chunk) {
      write_decimal_lines(out, chunk);
    });
  }
  out.write_line("# reference ", decoder.reference());
  return finish_output(out.finish());
}
