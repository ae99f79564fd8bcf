// Every message range-estimate prints, heap-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "source_sink.h"
#include "standard_streams/fixed_text.h"
#include "standard_streams/shared_messages.h"
#include "stream_position.h"

// range-estimate's own lines; those it words as the tools do are in
// standard_streams/shared_messages.h, a short stream's in stream_position.h.

// "Out: <estimate>\nCorrect: <reference>\n", the program's whole output.
FixedText result_text(double estimate, std::uint32_t reference);

// --help's text, and --version's line: "range-estimate X.Y.Z\n".
std::string_view help_text();
FixedText version_line();

// Writes on `sink`, in pieces, why the program does not take `argument`;
// `is_file` when it names an existing file, which the user probably meant
// to give as the stream: then it is shown whole, however long, in the quote
// and in the command suggested; any other argument is cut after 64 bytes.
// Returns 0 or the sink's first error.
int write_bad_argument_text(TextSink& sink, std::string_view argument,
                            bool is_file);

// Standard input is a terminal, where no binary stream will come from.
FixedText terminal_input_text();
