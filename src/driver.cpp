// The driver: the stream read from a source, the report written to a sink.
#include "driver.h"

#include "stream_decoder.h"

int report_error(TextSink& errors, const FixedText& what, int status) {
  // The lambda may hold a reference, as it is called before this returns.
  return report_error_in_pieces(
      errors, [&what](TextSink& sink) { return sink.write(what.view()); },
      status);
}

int write_output(std::string_view text, TextSink& output, TextSink& errors) {
  int error = output.write(text);
  // A sink that buffers may meet the failure only when flushed, so a successful write alone does
  // not count as success.
  if (error == 0) {
    error = output.flush();
  }
  if (error != 0) {
    return report_error(errors, write_error_text(error), exit_failure);
  }
  return exit_success;
}

int run(ByteSource& input, std::span<unsigned char> buffer, TextSink& output,
        TextSink& errors) {
  StreamDecoder decoder;
  if (const int error = read_stream(input, buffer, decoder); error != 0) {
    return report_error(errors, read_error_text(error), exit_failure);
  }
  // A zero from read_stream() also covers input that ended early, so done() has to tell a complete
  // stream from a short one.
  if (!decoder.done()) {
    return report_error(errors, truncated_input_text(decoder.position()),
                        exit_failure);
  }

  const FixedText result =
      result_text(decoder.estimator().estimate(), decoder.reference());
  return write_output(result.view(), output, errors);
}
