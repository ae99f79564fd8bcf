// u32stream encode: decimal numbers on standard input to a stream.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "commands.h"
#include "encode_held.h"
#include "out_of_memory.h"
#include "src/platform.h"
#include "standard_streams/exit_status.h"
#include "stream_io/mapped_input.h"
#include "stream_io/stream_output.h"
#include "text_codec/text_parser.h"
#include "text_codec/value_store.h"
#include "toolkit/output_writer.h"
#include "toolkit/report.h"
#include "toolkit/side_thread.h"
#include "toolkit/team.h"
#include "toolkit/tool_platform.h"

namespace {

// Large reads: the parser's parts are large and the team's threads are
// woken less often (bench/u32stream.sh, cases encode_reference and
// encode_reference_file, on a Zen 4 and a Zen 3 EPYC).
constexpr std::size_t block_size = std::size_t{16} << 20;

// A mapped file's window when the values are held (no block waits to be
// written, so the window is only the parse's room): 4 MiB of text for
// each of the team's threads, whose scan (2.6 ms at 1.6 GB/s) is then well
// above a thread's wake-up, up to 1 ms on a VM; with 16 MiB windows on 15
// CPUs each thread's part took 0.7 ms, and on a Zen 3 EPYC the whole
// took 1.5 times as long (docs/performance.md, "encode's held windows").
// From 16 MiB to 64 MiB: the parts' rooms are 2/3 of the window for
// numbers of five digits or more (4 bytes for every 6 of text) and up to
// twice it for denser text, all but what the values take given back once
// the window is read; a 32-bit process, with little address space to
// give it, keeps to 16 MiB.
std::size_t held_window() {
  constexpr std::size_t thread_text = std::size_t{4} << 20;
  constexpr std::size_t most =
      sizeof(void*) < 8 ? block_size : std::size_t{64} << 20;
  return std::clamp(thread_text * Team::shared().size(), block_size, most);
}

// Where the values go as they are parsed when the stream is written as it
// is made: after each block, out through `out` on a thread of its own while
// the next block is read and parsed, so that writing into the file is not
// added to the time of either (docs/performance.md, "encode into a file").
// They go out from where the parser left them, its parts' runs and its
// store, never copied together first.
struct Streaming {
  explicit Streaming(OutputWriter& into) : out(into) {}

  OutputWriter& out;
  std::uint64_t written = 0;
  // The block going out: what was read in order, and the parts' runs.
  ValueStore writing;
  ValueRuns writing_runs;
  SideThread writer;  // last: joined before the rest goes
};

// Waits until the block going out is written; false, the write error
// reported, when writing failed.
bool block_written(Streaming& streaming) {
  streaming.writer.join();
  if (streaming.out.failed()) {
    finish_output(streaming.out.finish());
    return false;
  }
  return true;
}

// Sends out the block's values, once the block before is written, and
// empties the store, which keeps its chunks for the next block, as the
// runs keep their memory; false, the write error reported, when writing
// failed.
bool stream_block(TextParser& parser, ValueStore& values,
                  Streaming& streaming) {
  if (!block_written(streaming)) {
    return false;
  }
  parser.take_runs(streaming.writing_runs);
  std::swap(values, streaming.writing);
  values.clear();
  streaming.written += streaming.writing.size() + streaming.writing_runs.size();
  const auto write = [&streaming] {
    streaming.writing_runs.for_each(streaming.writing,
                                    [&](std::span<const std::uint32_t> some) {
                                      write_fields(streaming.out, some);
                                    });
  };
  if (!streaming.writer.start(write)) {
    write();  // no thread to be had: written in turn
  }
  return true;
}

// Parses a block of text into `values`, and streams them when `streaming`
// is given; false, the problem reported, when the text is bad or writing
// failed.
bool parse_block(TextParser& parser, std::span<const unsigned char> text,
                 ValueStore& values, Streaming* streaming) {
  if (const Problem problem = parser.feed(text)) {
    report("%s", problem.text().c_str());
    return false;
  }
  return streaming == nullptr || stream_block(parser, values, *streaming);
}

// A size for a message, rounded up: in MiB, or in KiB below one.
// Nothing is allocated: it is said when memory has run out.
struct ShownSize {
  unsigned long long amount;
  const char* unit;
};
ShownSize shown_size(std::uint64_t bytes) {
  if (bytes < (std::uint64_t{1} << 20)) {
    return {(bytes + 1023ULL) >> 10, "KiB"};
  }
  return {mib_rounded_up(bytes), "MiB"};
}

// Reads all of standard input into `values`, or through them into the
// stream when `streaming` is given; reports a problem, out of memory too,
// saying whether the read blocks and the parsing or the values held took
// it.
bool read_values(TextParser& parser, ValueStore& values, Streaming* streaming) {
  // The size of the reads being parsed, for the message should the room
  // to parse them run out.
  std::size_t read_size = streaming != nullptr ? block_size : held_window();
  try {
    // A regular file is read in place, a window at a time; a pipe or
    // terminal a block at a time as it comes, as is whatever a file has
    // past its windows: a read there may wait for ever, and a bad token
    // must be reported without waiting for more input.
    std::optional<MappedInput> file = MappedInput::standard_input(read_size);
    if (file) {
      for (std::span<const unsigned char> window = file->next();
           !window.empty(); window = file->next()) {
        read_size = window.size();
        if (!parse_block(parser, window, values, streaming)) {
          return false;
        }
      }
    }
    // After a mapped file the input has usually ended: a small read says
    // so before the block is had, which a run under a memory limit could
    // otherwise fail for.
    unsigned char first_read[4096];
    std::unique_ptr<unsigned char[]> bytes;
    std::span<unsigned char> block(first_read);
    read_size = block.size();
    for (bool small = file.has_value();; small = false) {
      if (!small && bytes == nullptr) {
        read_size = block_size;
        bytes = std::make_unique_for_overwrite<unsigned char[]>(block_size);
        block = std::span(bytes.get(), block_size);
      }
      const ReadResult read = estimate_platform::read_standard_input(block);
      if (read.error != 0) {
        report(read_error_text(read.error));
        return false;
      }
      if (read.size == 0) {
        break;
      }
      if (!parse_block(parser, block.first(read.size), values, streaming)) {
        return false;
      }
    }
  } catch (const std::bad_alloc& error) {
    const std::uint64_t before =
        (streaming != nullptr ? streaming->written : 0) + values.size();
    const auto* const full = dynamic_cast<const ValueStore::Full*>(&error);
    const ShownSize shown = shown_size(read_size);
    if (full != nullptr && streaming == nullptr) {
      const ShownSize held = shown_size(full->wanted() * 4);
      report(
          "out of memory holding %llu values (%llu %s): encode holds every "
          "value (4 bytes each) until the input ends; split the input into "
          "smaller streams",
          static_cast<unsigned long long>(full->wanted()), held.amount,
          held.unit);
    } else if (before == 0) {
      // The first block's parsing takes room for its values, besides the
      // block itself.
      report(
          "out of memory for the %llu %s block encode reads text in and the "
          "room to parse it, before any value was held",
          shown.amount, shown.unit);
    } else {
      // What ran out is the room to parse a block beside the values held
      // (a block's when they are streamed).
      report(
          "out of memory after %llu value%s, for the room to parse %llu %s of "
          "text",
          static_cast<unsigned long long>(before), before == 1 ? "" : "s",
          shown.amount, shown.unit);
    }
    return false;
  }
  if (const Problem problem = parser.finish()) {
    report("%s", problem.text().c_str());
    return false;
  }
  // The last token ends with the text.
  return streaming == nullptr || (stream_block(parser, values, *streaming) &&
                                  block_written(*streaming));
}

// The reference of the '# reference' line that ends a regular file's
// text, read from its end before the text is: with it known, the values
// can go out as they are read. Only the form decode writes is looked for
// ("# reference R" on a line of its own, the text's last); the parser
// still reads the line, and what it reads is what is written.
std::optional<std::uint32_t> reference_at_end() {
  constexpr std::string_view keyword = "# reference ";
  char tail[64];
  std::size_t got = 0;
  if (tool_platform::read_standard_input_end(tail, sizeof tail, got) != 0) {
    return std::nullopt;
  }
  std::string_view line(tail, got);
  if (line.ends_with('\n')) {
    line.remove_suffix(1);
  }
  const std::size_t line_end = line.rfind('\n');
  if (line_end != std::string_view::npos) {
    line.remove_prefix(line_end + 1);
  } else if (got == sizeof tail) {
    return std::nullopt;  // the line starts before the tail read
  }
  if (!line.starts_with(keyword)) {
    return std::nullopt;
  }
  line.remove_prefix(keyword.size());
  std::uint64_t value = 0;
  const auto [end, error] =
      std::from_chars(line.data(), line.data() + line.size(), value);
  if (error != std::errc() || end != line.data() + line.size() ||
      line.size() > 10 || value > UINT32_MAX) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// Writes the stream as the text is read, the count set at the end, into a
// file that is cut back should anything fail. The reference is `given`, or
// the text's '# reference' line.
int stream_text(std::optional<std::uint32_t> given, OutputWriter& out,
                const OutputFile& file) {
  ValueStore values;
  TextParser parser(values, {.runs_taken = true});
  tool_platform::use_binary_standard_output();
  write_field(out, unknown_count);
  Streaming streaming(out);
  if (!read_values(parser, values, &streaming)) {
    return exit_failure;
  }
  const std::optional<std::uint32_t> reference =
      given ? given : parser.reference();
  if (!reference) {
    report(
        "the text's last line, taken for a '# reference' line before the "
        "text was read, was not read as one; give --reference");
    return exit_failure;
  }
  write_field(out, *reference);
  if (const int error = out.finish()) {
    return finish_output(error);
  }
  return finish_output(
      set_count(file, static_cast<std::uint32_t>(streaming.written)));
}

// Else the count comes first, so every value is held (4 bytes each) until
// the input ends; nothing is written for bad input.
int encode_held(std::optional<std::uint32_t> reference, OutputWriter& out) {
  ValueStore values;
  {
    // Gone before the stream is written: its room to parse is then had for
    // the count, which thus fits where the values do.
    TextParser parser(values);
    if (!read_values(parser, values, nullptr)) {
      return exit_failure;
    }
    if (!reference) {
      reference = parser.reference();
    }
  }
  // Without a reference, given or ending the text, the distinct values are
  // counted once the values are written.
  tool_platform::use_binary_standard_output();
  return write_held_stream(values, reference, out,
                           "--reference or a '# reference' line");
}

int encode_text(std::optional<std::uint32_t> reference) {
  // Had before the values and the count take the memory.
  OutputWriter out;
  // With the reference given or ending the text, into a file written at
  // its end, the values go out as they are read, in constant memory, and
  // the count is set once they are all read. Into such a file a failure
  // cuts it back to where it was, whichever way it is written.
  OutputFile file;
  const bool taken = file.take();
  if ((reference || reference_at_end()) && taken) {
    return file.settle(stream_text(reference, out, file));
  }
  return file.settle(encode_held(reference, out));
}

}  // namespace

int run_encode(std::optional<std::uint32_t> reference) {
  estimate_platform::prepare_standard_input();
  return run_with_start_memory("encode",
                               [reference] { return encode_text(reference); });
}
