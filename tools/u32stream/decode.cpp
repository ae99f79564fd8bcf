// u32stream decode: a stream to text that `encode` reads back.

#include <algorithm>
#include <new>
#include <span>
#include <vector>

#include "commands.h"
#include "decode_sink.h"
#include "out_of_memory.h"
#include "src/platform.h"
#include "src/stream_format.h"
#include "text_codec/decimal_digits.h"
#include "toolkit/output_writer.h"
#include "toolkit/report.h"
#include "toolkit/team.h"
#include "toolkit/tool_platform.h"

namespace {

// Text lines, formatted on the team one run of values at a time: from a
// file as the values are read, from a pipe once the stream is whole. The
// runs' texts are had with the count, before the first line is written.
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

  // Values held from a pipe, formatted as those from a file are.
  void write_held(std::span<const std::uint32_t> values) {
    write_runs(values.size(), [values](std::size_t first, std::size_t size,
                                       unsigned char* at) {
      for (const std::uint32_t value : values.subspan(first, size)) {
        at = decimal_digits::write_line(value, at);
      }
      return at;
    });
  }

  [[nodiscard]] std::size_t room_bytes() const override { return room_; }

 private:
  // A part's text: room for its longest lines, and how much of it is used.
  struct Text {
    std::vector<unsigned char> bytes;
    std::size_t size = 0;
  };

  void make_room(std::uint32_t value_count) override {
    const std::size_t run = std::min<std::size_t>(value_count, run_values());
    threads_ = std::min(Team::shared().threads(), format_threads);
    if (run < threads_ || threads_ == 1) {
      return;  // formatted straight into the output's buffer
    }
    const std::size_t part_values = (run + threads_ - 1) / threads_;
    const std::size_t part_bytes =
        part_values * decimal_digits::longest_line + decimal_digits::line_room;
    room_ = 2 * std::size_t{threads_} * part_bytes;
    for (std::vector<Text>& texts : texts_) {
      texts.resize(threads_);
      for (Text& text : texts) {
        text.bytes.resize(part_bytes);
      }
    }
  }
  void start_direct(std::uint32_t value_count) override {
    out_.write_line("# count ", value_count);
  }
  void write_direct(const unsigned char* bytes, std::size_t count) override {
    write_runs(count,
               [bytes](std::size_t first, std::size_t size, unsigned char* at) {
                 return decimal_digits::write_encoded_lines(
                     bytes + first * stream_format::field_size, size, at);
               });
  }

  // The `count` values that format(first, size, at) formats, in runs of at
  // most run_values() values, for which the texts were made room for, and so
  // that each part's text stays in cache.
  template <typename Format>
  void write_runs(std::size_t count, const Format& format) {
    const std::size_t run = run_values();
    for (std::size_t first = 0; first < count; first += run) {
      write_lines(std::min(count - first, run),
                  [&format, first](std::size_t from, std::size_t size,
                                   unsigned char* at) {
                    return format(first + from, size, at);
                  });
    }
  }

  // Large runs of values are formatted in parts on the team, each into a
  // text of its own, and written in order: by one more part, while the
  // others format the next run, so that writing is not left to this thread
  // alone between jobs. format(first, size, at) writes the lines of values
  // first to first + size at `at` and returns the end. Allocates nothing.
  template <typename Format>
  void write_lines(std::size_t count, const Format& format) {
    if (count < threads_ || threads_ == 1) {
      finish_lines();
      out_.write_formatted(count, decimal_digits::longest_line,
                           decimal_digits::line_room, format);
      return;
    }
    std::vector<Text>& texts = texts_[current_];
    const std::vector<Text>& written = texts_[current_ ^ 1];
    const std::size_t parts = texts.size();
    const bool waiting = waiting_;
    Team::shared().run(
        threads_ + 1,
        [&](unsigned job_part) {
          // The writing is handed out first, so that on two threads it
          // runs beside a part's formatting, not after all of it.
          if (job_part == 0) {
            if (waiting) {
              write_texts(written);
            }
            return;
          }
          const std::size_t part = job_part - 1;
          const std::size_t first = count * part / parts;
          const std::size_t size = count * (part + 1) / parts - first;
          Text& text = texts[part];
          const unsigned char* end = format(first, size, text.bytes.data());
          text.size = static_cast<std::size_t>(end - text.bytes.data());
        },
        threads_ + 1);
    waiting_ = true;
    current_ ^= 1;
  }

  void write_texts(const std::vector<Text>& texts) {
    for (const Text& text : texts) {
      out_.write(std::span(text.bytes).first(text.size));
    }
  }

  // Threads that format a run: past these the one writing thread sets the
  // pace (docs/performance.md, "threads and tuned constants").
  static constexpr unsigned format_threads = 4;
  // The values of a run, from a file or held: as many as keep both sets of
  // texts within half the last-level cache, between a read block's values
  // and a mapped window's. Fewer, larger runs wake the team less often;
  // texts past the cache are slower to write into a pipe
  // (docs/performance.md, "decode").
  static std::size_t run_values() {
    static const std::size_t values = std::clamp<std::size_t>(
        tool_platform::cache_bytes(3, std::size_t{8} << 20) /
            (4 * decimal_digits::longest_line),
        StreamInput::block_bytes / stream_format::field_size,
        StreamInput::file_window_bytes / stream_format::field_size);
    return values;
  }

  OutputWriter& out_;
  unsigned threads_ = 1;  // that format a run, writing aside
  std::size_t room_ = 0;  // the bytes of both sets of texts
  // Two sets of texts: one formatted while the other is written.
  std::vector<Text> texts_[2];
  unsigned current_ = 0;  // the set the next run is formatted into
  bool waiting_ = false;  // whether the other set is still to be written
};

int decode_text() {
  StreamInput input;
  OutputWriter out;
  LineWriter sink(input, out);
  // The text needs no range: the values are not scanned for it.
  StreamDecoder decoder(sink, StreamDecoder::Range::left_out);
  // A file is read in place through a mapping, as it is formatted
  // (docs/performance.md, "reading a file through a mapping").
  if (!decode_whole_stream(input, decoder, sink, StreamInput::Reading::mapped,
                           "decode")) {
    return exit_failure;
  }
  if (!sink.direct()) {
    out.write_line("# count ", decoder.position().value_count);
    sink.held().for_each_chunk(
        [&](std::span<const std::uint32_t> chunk) { sink.write_held(chunk); });
  }
  sink.finish_lines();
  out.write_line("# reference ", decoder.reference());
  return finish_output(out.finish());
}

}  // namespace

int run_decode() {
  // The largest pipe buffer: the reader is woken once a buffer, not once
  // every 64 KiB (docs/performance.md, "threads and tuned constants").
  estimate_platform::prepare_standard_output();
  // Lines end in LF on Windows too: the text is the same file everywhere,
  // and encode reads it back either way.
  tool_platform::use_binary_standard_output();
  // Into a regular file, a failure (a failed write, the input cut while it
  // is read) cuts it back to where it was.
  return cut_back_on_failure([] {
    return run_with_start_memory("decode", [] { return decode_text(); });
  });
}
