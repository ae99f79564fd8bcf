// u32stream info: what a stream holds, and whether its reference is right.
#include <span>

#include "commands.h"
#include "distinct_counter.h"
#include "output_writer.h"
#include "report.h"
#include "stream_format.h"
#include "stream_io/stream_input.h"
#include "tool_platform.h"

namespace {

// Every value into the distinct counter; a too-short file is refused at
// its count, before any value is read.
class CountingSink final : public ValueSink {
 public:
  CountingSink(const StreamInput& input, DistinctCounter& counter)
      : input_(input), counter_(counter) {}

  // The count says how many values come: the counter sizes its room by it.
  bool start(std::uint32_t value_count) override {
    counter_.expect(value_count);
    return !input_.too_short_for(value_count);
  }
  // A problem is kept by the counter, and count() returns it.
  void take(const unsigned char* bytes, std::size_t count) override {
    static_cast<void>(counter_.add_encoded(bytes, count));
  }

 private:
  const StreamInput& input_;
  DistinctCounter& counter_;
};

// The bytes after the stream: how many, and whether there may be more.
struct Trailing {
  std::uint64_t bytes = 0;
  bool at_least = false;
};

// With --check the verdict is known at the first byte past the stream:
// a file's length tells how many trail it without reading them, and a pipe
// is read no further than the read that brings the first. Reports a read
// error and returns false.
bool read_first_trailing(ByteSource& source, long long file_bytes,
                         StreamDecoder& decoder, Trailing& trailing) {
  if (file_bytes >= 0) {
    trailing.bytes =
        static_cast<std::uint64_t>(file_bytes) -
        stream_format::minimum_size(decoder.position().value_count);
    return true;
  }
  unsigned char block[4096];
  while (decoder.trailing_bytes() == 0) {
    const ReadResult read = source.read(block);
    if (read.error != 0) {
      report_read_failure(read.error, decoder.position());
      return false;
    }
    if (read.size == 0) {
      return true;
    }
    decoder.feed(std::span(block).first(read.size));
  }
  trailing = {decoder.trailing_bytes(), true};
  return true;
}

// One line for each way the stream is not exactly right; whether any was.
bool report_faults(std::uint32_t reference, std::uint64_t distinct,
                   const Trailing& trailing) {
  if (reference != distinct) {
    report("the reference is %u, but the stream holds %llu distinct value%s",
           static_cast<unsigned>(reference),
           static_cast<unsigned long long>(distinct), distinct == 1 ? "" : "s");
  }
  if (trailing.bytes > 0) {
    report("%s%llu byte%s the stream", trailing.at_least ? "at least " : "",
           static_cast<unsigned long long>(trailing.bytes),
           trailing.bytes == 1 ? " trails" : "s trail");
  }
  return reference != distinct || trailing.bytes > 0;
}

}  // namespace

int run_info(bool check) {
  estimate_platform::prepare_standard_input();
  const long long file_bytes = tool_platform::standard_input_bytes_left();
  estimate_platform::StandardInput source;
  StreamInput input(source, file_bytes);
  DistinctCounter distinct;
  CountingSink sink(input, distinct);
  StreamDecoder decoder(sink);
  if (!input.read(decoder)) {
    return exit_failure;
  }
  std::uint64_t distinct_count = 0;
  if (const Problem problem = distinct.count(distinct_count)) {
    report(
        "out of memory for the 512 MiB bitmap that counts distinct values; "
        "info needs about 520 MiB for a stream of more than %zu values",
        DistinctCounter::block_capacity());
    return exit_failure;
  }
  Trailing trailing;
  if (check) {
    if (!read_first_trailing(source, file_bytes, decoder, trailing)) {
      return exit_failure;
    }
  } else {
    if (!input.read_rest(decoder)) {
      return exit_failure;
    }
    trailing.bytes = decoder.trailing_bytes();
  }

  const StreamPosition position = decoder.position();
  const RangeEstimator& range = decoder.estimator();
  OutputWriter out;
  out.write_line("count: ", position.value_count);
  out.write_line("reference: ", decoder.reference());
  if (position.value_count == 0) {
    out.write("minimum: none\nmaximum: none\n");
  } else {
    out.write_line("minimum: ", range.minimum);
    out.write_line("maximum: ", range.maximum);
  }
  out.write_line("distinct: ", distinct_count);
  out.write_line("bytes: ", stream_format::minimum_size(position.value_count));
  out.write_line(
      trailing.at_least ? "trailing bytes: at least " : "trailing bytes: ",
      trailing.bytes);
  out.write(decoder.reference() == distinct_count
                ? "reference equals distinct count: yes\n"
                : "reference equals distinct count: no\n");
  const int status = finish_output(out.finish());
  if (check && status == exit_success &&
      report_faults(decoder.reference(), distinct_count, trailing)) {
    return exit_failure;
  }
  return status;
}
