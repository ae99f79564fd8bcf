#include "driver.h"

#include "messages.h"
#include "stream_decoder.h"

namespace {

int fail(TextSink& errors, const Line& what) {
  // Nothing better can be done if the error itself cannot be written.
  (void)errors.write("range-estimate: ");
  (void)errors.write(what.view());
  (void)errors.write("\n");
  (void)errors.flush();
  return exit_failure;
}

}  // namespace

int run(ByteSource& input, std::span<unsigned char> buffer, TextSink& output,
        TextSink& errors) {
  StreamDecoder decoder;
  if (const int error = read_stream(input, buffer, decoder); error != 0) {
    return fail(errors, read_error_text(error));
  }
  if (!decoder.done()) {
    return fail(errors, truncated_input_text(decoder.position()));
  }

  const Line report =
      report_line(decoder.estimator().estimate(), decoder.reference());
  int error = output.write(report.view());
  if (error == 0) {
    error = output.flush();
  }
  if (error != 0) {
    return fail(errors, write_error_text(error));
  }
  return exit_success;
}
