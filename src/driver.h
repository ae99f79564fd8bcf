// The driver: the stream read from a source, the report written to a sink.
#pragma once

#include <span>
#include <string_view>

#include "messages.h"
#include "source_sink.h"
#include "standard_streams/exit_status.h"

// The whole job of range-estimate, on any input and outputs: reads the
// stream from `input` through `buffer`, runs the estimator over its values
// and writes the two report lines to `output`. A short stream, a read error
// or a failed write gives one line on `errors`, nothing on `output`, and
// exit_failure. Returns the exit status.
int run(ByteSource& input, std::span<unsigned char> buffer, TextSink& output,
        TextSink& errors);

// Writes "range-estimate: <what>" as one line on `errors`; returns `status`.
int report_error(TextSink& errors, const FixedText& what, int status);

// The same line for a message written in pieces by `write_what(errors)`.
template <typename WriteWhat>
int report_error_in_pieces(TextSink& errors, WriteWhat&& write_what,
                           int status) {
  // Nothing better can be done if the error itself cannot be written.
  (void)errors.write("range-estimate: ");
  (void)write_what(errors);
  (void)errors.write("\n");
  (void)errors.flush();
  return status;
}

// Writes and flushes `text` on `output`. Returns exit_success, or reports
// the failed write on `errors` and returns exit_failure.
int write_output(std::string_view text, TextSink& output, TextSink& errors);
