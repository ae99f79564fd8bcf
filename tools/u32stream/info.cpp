// u32stream info: what a stream holds, and whether its reference is right.
#include <new>

#include "commands.h"
#include "distinct_counter.h"
#include "output_writer.h"
#include "report.h"
#include "stream_format.h"
#include "stream_input.h"

namespace {

// Every value into the distinct counter; a too-short file is refused at
// its count, before any value is read.
class CountingSink final : public ValueSink {
 public:
  CountingSink(const StreamInput& input, DistinctCounter& counter)
      : input_(input), counter_(counter) {}

  bool start(std::uint32_t value_count) override {
    return !input_.too_short_for(value_count);
  }
  void take(const unsigned char* bytes, std::size_t count) override {
    counter_.add_encoded(bytes, count);
  }

 private:
  const StreamInput& input_;
  DistinctCounter& counter_;
};

// One line for each way the stream is not exactly right; whether any was.
bool report_faults(std::uint32_t reference, std::uint64_t distinct,
                   std::uint64_t trailing) {
  if (reference != distinct) {
    report("the reference is %u, but the stream holds %llu distinct value%s",
           static_cast<unsigned>(reference),
           static_cast<unsigned long long>(distinct), distinct == 1 ? "" : "s");
  }
  if (trailing > 0) {
    report("%llu byte%s the stream", static_cast<unsigned long long>(trailing),
           trailing == 1 ? " trails" : "s trail");
  }
  return reference != distinct || trailing > 0;
}

}  // namespace

int run_info(bool check) {
  StreamInput input;
  DistinctCounter distinct;
  CountingSink sink(input, distinct);
  StreamDecoder decoder(sink);
  std::uint64_t distinct_count = 0;
  try {
    if (!input.read(decoder)) {
      return exit_failure;
    }
    distinct_count = distinct.count();
  } catch (const std::bad_alloc&) {
    report(
        "out of memory for the 512 MiB bitmap that counts distinct values; "
        "info needs about 520 MiB for a stream of more than %zu values",
        DistinctCounter::block_capacity);
    return exit_failure;
  }
  if (!input.read_rest(decoder)) {
    return exit_failure;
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
  out.write_line("trailing bytes: ", decoder.trailing_bytes());
  out.write(decoder.reference() == distinct_count
                ? "reference equals distinct count: yes\n"
                : "reference equals distinct count: no\n");
  const int status = finish_output(out.finish());
  if (check && status == exit_success &&
      report_faults(decoder.reference(), distinct_count,
                    decoder.trailing_bytes())) {
    return exit_failure;
  }
  return status;
}
