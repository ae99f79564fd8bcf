// The driver: the stream read from a source, the report written to a sink.
#include "driver.h"

#include "stream_decoder.h"

int report_error(TextSink& errors, const Line& what, int status) {
  // Nothing better can be done if the error itself cannot be written.
  (void)errors.write("range-estimate: ");
  (void)errors.write(what.view());
  (void)errors.write("\n");
  (void)errors.flush();
  return status;
}

int write_output(std::string_view text, TextSink& output, TextSink& errors) {
  int error = output.write(text);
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
  if (!decoder.done()) {
    return report_error(errors, truncated_input_text(decoder.position()),
                        exit_failure);
  }

  const Line report =
      report_line(decoder.estimator().estimate(), decoder.reference());
  return write_output(report.view(), output, errors);
}
