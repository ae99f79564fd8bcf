// u32stream decode: a stream to text that `encode` reads back.

#include <algorithm>
#include <new>
#include <span>
#include <vector>

#include "commands.h"
#include "decimal_digits.h"
#include "decode_sink.h"
#include "output_writer.h"
#include "platform.h"
#include "report.h"
#include "stream_format.h"
#include "team.h"

namespace {

// Text lines, formatted on the team one run of values at a time: from a
// file as the values are read, from a pipe once the stream is whole.
class LineWriter final : public DecodeSink {
 public:
  LineWriter(const StreamInput& input, OutputWriter& out)
      : DecodeSink(input), out_(out) {}

  // Writes the lines formatted and not yet written; call before anything
  // else is written after the values.
  void finish_lines() {
    if (waiting_) {
      write_texts(texts_[current_ ^ 1]);
      waiting_ = false;
    }
  }

  // Values held from a pipe, formatted as those from a file are, in runs
  // of a read block's values, so that each part's text stays in cache.
  void write_held(std::span<const std::uint32_t> values) {
    while (!values.empty()) {
      const std::span<const std::uint32_t> run =
          values.first(std::min(values.size(), held_run));
      write_lines(run.size(), [run](std::size_t first, std::size_t size,
                                    unsigned char* at) {
        for (const std::uint32_t value : run.subspan(first, size)) {
          at = decimal_digits::write_line(value, at);
        }
        return at;
      });
      values = values.subspan(run.size());
    }
  }

 private:
  void start_direct(std::uint32_t value_count) override {
    out_.write_line("# count ", value_count);
  }
  void write_direct(const unsigned char* bytes, std::size_t count) override {
    write_lines(
        count, [bytes](std::size_t first, std::size_t size, unsigned char* at) {
          return decimal_digits::write_encoded_lines(
              bytes + first * stream_format::field_size, size, at);
        });
  }

  // Large runs of values are formatted in parts on the team, each into a
  // text of its own, and written in order: by one more part, while the
  // others format the next run, so that writing is not left to this thread
  // alone between jobs. format(first, size, at) writes the lines of values
  // first to first + size at `at` and returns the end.
  template <typename Format>
  void write_lines(std::size_t count, const Format& format) {
    Team& team = Team::shared();
    const unsigned threads = std::min(team.threads(), format_threads);
    if (count < parallel_minimum || threads == 1) {
      finish_lines();
      out_.write_formatted(count, decimal_digits::longest_line,
                           decimal_digits::line_room, format);
      return;
    }
    std::vector<std::vector<unsigned char>>& texts = texts_[current_];
    const std::vector<std::vector<unsigned char>>& written =
        texts_[current_ ^ 1];
    texts.resize(threads);
    const std::size_t parts = texts.size();
    // The room is made on this thread, so that the threads never allocate.
    for (std::size_t part = 0; part < parts; ++part) {
      const std::size_t size =
          count * (part + 1) / parts - count * part / parts;
      texts[part].resize(size * decimal_digits::longest_line +
                         decimal_digits::line_room);
    }
    const bool waiting = waiting_;
    team.run(
        threads + 1,
        [&](unsigned job_part) {
          // The writing is handed out first, so that on two threads it
          // runs beside a part's formatting, not after all of it
          // (bench/u32stream.sh, case decode_to_pipe, --cpus).
          if (job_part == 0) {
            if (waiting) {
              write_texts(written);
            }
            return;
          }
          const std::size_t part = job_part - 1;
          const std::size_t first = count * part / parts;
          const std::size_t size = count * (part + 1) / parts - first;
          std::vector<unsigned char>& text = texts[part];
          const unsigned char* end = format(first, size, text.data());
          text.resize(static_cast<std::size_t>(end - text.data()));
        },
        threads + 1);
    waiting_ = true;
    current_ ^= 1;
  }

  void write_texts(const std::vector<std::vector<unsigned char>>& texts) {
    for (const std::vector<unsigned char>& text : texts) {
      out_.write(text);
    }
  }

  // Past these threads the writing sets the pace, and more only cost CPU
  // time (bench/u32stream.sh, case decode, --cpus 0-3 against every CPU).
  static constexpr unsigned format_threads = 4;
  // Fewer values than this are quicker formatted here than handed out
  // (bench/u32stream.sh, case decode).
  static constexpr std::size_t parallel_minimum = 16384;

  // A read block's values: larger runs left the parts' texts out of cache
  // (bench/u32stream.sh, case decode_pipe, every CPU).
  static constexpr std::size_t held_run = std::size_t{1} << 18;

  OutputWriter& out_;
  // Two sets of texts: one formatted while the other is written.
  std::vector<std::vector<unsigned char>> texts_[2];
  unsigned current_ = 0;  // the set the next run is formatted into
  bool waiting_ = false;  // whether the other set is still to be written
};

}  // namespace

int run_decode() {
  constexpr const char* text_memory =
      "out of memory for the few MiB of text that decode formats at a time";
  // Text into a pipe went twice as fast on every CPU with the largest pipe
  // buffer (bench/u32stream.sh, case decode_to_pipe).
  estimate_platform::prepare_standard_output();
  StreamInput input;
  OutputWriter out;
  LineWriter sink(input, out);
  StreamDecoder decoder(sink);
  // Formatting a block takes about as long as reading it: the two overlap
  // (bench/u32stream.sh, case decode).
  if (!decode_whole_stream(input, decoder, sink, StreamInput::Reading::ahead,
                           text_memory, "decode")) {
    return exit_failure;
  }

  if (!sink.direct()) {
    // The texts are had for the first two runs, before anything is written:
    // later runs are no larger, so nothing partial goes out.
    try {
      out.write_line("# count ", decoder.position().value_count);
      sink.held().for_each_chunk([&](std::span<const std::uint32_t> chunk) {
        sink.write_held(chunk);
      });
    } catch (const std::bad_alloc&) {
      report("%s", text_memory);
      return exit_failure;
    }
  }
  sink.finish_lines();
  out.write_line("# reference ", decoder.reference());
  return finish_output(out.finish());
}
