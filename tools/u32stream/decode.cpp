// u32stream decode: a stream to text that `encode` reads back.

#include <new>
#include <vector>

#include "commands.h"
#include "decimal_lines.h"
#include "output_writer.h"
#include "report.h"
#include "stream_format.h"
#include "stream_input.h"
#include "team.h"
#include "value_store.h"

namespace {

// A file that holds the whole stream is written out as it is read, in
// constant memory; a too-short file is refused at its count. From a pipe
// the values are held (4 bytes each) until the reference has been read, so
// that a short stream prints nothing.
class LineWriter final : public ValueSink {
 public:
  LineWriter(const StreamInput& input, OutputWriter& out)
      : input_(input), out_(out) {}

  bool start(std::uint32_t value_count) override {
    if (input_.too_short_for(value_count)) {
      return false;
    }
    direct_ = input_.is_file();
    if (direct_) {
      out_.write_line("# count ", value_count);
    }
    return true;
  }

  void take(const unsigned char* bytes, std::size_t count) override {
    if (direct_) {
      write_lines(bytes, count);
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

  const StreamInput& input_;
  OutputWriter& out_;
  ValueStore held_;
  bool direct_ = false;
  std::vector<std::vector<unsigned char>> texts_;
};

}  // namespace

int run_decode() {
  StreamInput input;
  OutputWriter out;
  LineWriter sink(input, out);
  StreamDecoder decoder(sink);
  try {
    if (!input.read(decoder)) {
      return exit_failure;
    }
  } catch (const std::bad_alloc&) {
    if (sink.direct()) {
      report(
          "out of memory for the few MiB of text that decode formats at a "
          "time");
    } else {
      report(
          "out of memory holding the values of a stream read from a pipe "
          "(4 bytes each, %u so far); decode a file (decode < FILE) to write "
          "them as they are read",
          static_cast<unsigned>(decoder.position().values_read));
    }
    return exit_failure;
  }
  if (!input.read_rest(decoder)) {
    return exit_failure;
  }
  if (const std::uint64_t trailing = decoder.trailing_bytes(); trailing > 0) {
    report("warning: ignored %llu byte%s after the reference",
           static_cast<unsigned long long>(trailing), trailing == 1 ? "" : "s");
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
