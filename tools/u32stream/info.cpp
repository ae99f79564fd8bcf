// u32stream info: what a stream holds, and whether its reference is right.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "commands.h"
#include "distinct_counting/distinct_counter.h"
#include "src/stream_format.h"
#include "stream_io/stream_input.h"
#include "toolkit/json_writer.h"
#include "toolkit/output_writer.h"
#include "toolkit/report.h"
#include "toolkit/tool_platform.h"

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

// One way the stream is not exactly right: its name for scripts and the
// words of its line on standard error.
struct Fault {
  const char* kind;
  std::string text;
};

std::vector<Fault> faults_of(std::uint32_t reference, std::uint64_t distinct,
                             const Trailing& trailing) {
  std::vector<Fault> faults;
  if (reference != distinct) {
    faults.push_back({"wrong_reference",
                      "the reference is " + std::to_string(reference) +
                          ", but the stream holds " + std::to_string(distinct) +
                          " distinct value" + (distinct == 1 ? "" : "s")});
  }
  if (trailing.bytes > 0) {
    faults.push_back({"trailing_bytes",
                      (trailing.at_least ? "at least " : "") +
                          std::to_string(trailing.bytes) +
                          (trailing.bytes == 1 ? " byte trails the stream"
                                               : " bytes trail the stream")});
  }
  return faults;
}

// What info found, whichever way it is written.
struct Facts {
  StreamPosition position;
  std::uint32_t reference;
  RangeEstimator range;
  std::uint64_t distinct;
  Trailing trailing;
};

void write_text(const Facts& facts, OutputWriter& out) {
  out.write_line("count: ", facts.position.value_count);
  out.write_line("reference: ", facts.reference);
  if (facts.position.value_count == 0) {
    out.write("minimum: none\nmaximum: none\n");
  } else {
    out.write_line("minimum: ", facts.range.minimum);
    out.write_line("maximum: ", facts.range.maximum);
  }
  out.write_line("distinct: ", facts.distinct);
  out.write_line("bytes: ",
                 stream_format::minimum_size(facts.position.value_count));
  out.write_line(facts.trailing.at_least ? "trailing bytes: at least "
                                         : "trailing bytes: ",
                 facts.trailing.bytes);
  out.write(facts.reference == facts.distinct
                ? "reference equals distinct count: yes\n"
                : "reference equals distinct count: no\n");
}

// The same facts as the text, a key each (its words joined by '_'), and
// with --check the verdict; see docs/formats.md.
void write_json(const Facts& facts, bool check,
                const std::vector<Fault>& faults, OutputWriter& out) {
  JsonWriter json;
  json.begin_object();
  json.member("count", facts.position.value_count);
  json.member("reference", facts.reference);
  // A stream of no values has none; the text says so.
  const bool any = facts.position.value_count > 0;
  json.member("minimum",
              any ? std::optional{facts.range.minimum} : std::nullopt);
  json.member("maximum",
              any ? std::optional{facts.range.maximum} : std::nullopt);
  json.member("distinct", facts.distinct);
  json.member("bytes", stream_format::minimum_size(facts.position.value_count));
  json.member("trailing_bytes", facts.trailing.bytes);
  json.member("trailing_bytes_at_least", facts.trailing.at_least);
  json.member("reference_equals_distinct_count",
              facts.reference == facts.distinct);
  json.key("check");
  if (check) {
    json.begin_object();
    json.member("passed", faults.empty());
    json.key("faults");
    json.begin_array();
    for (const Fault& fault : faults) {
      json.begin_object(true);
      json.member("fault", fault.kind);
      json.member("message", fault.text);
      json.end_object();
    }
    json.end_array();
    json.end_object();
  } else {
    json.null();
  }
  json.end_object();
  out.write(json.finish());
}

}  // namespace

int run_info(const InfoOptions& options) {
  const bool check = options.check;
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
    report("%s; info takes up to about 580 MiB, whatever the stream's length",
           problem.text().c_str());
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

  const Facts facts{decoder.position(), decoder.reference(),
                    decoder.estimator(), distinct_count, trailing};
  const std::vector<Fault> faults =
      check ? faults_of(facts.reference, facts.distinct, facts.trailing)
            : std::vector<Fault>{};
  OutputWriter out;
  if (options.json) {
    write_json(facts, check, faults, out);
  } else {
    write_text(facts, out);
  }
  const int status = finish_output(out.finish());
  if (status != exit_success || faults.empty()) {
    return status;
  }
  for (const Fault& fault : faults) {
    report("%s", fault.text.c_str());
  }
  return exit_failure;
}
