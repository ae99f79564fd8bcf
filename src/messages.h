// Every message range-estimate prints, heap-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "source_sink.h"
#include "stream_position.h"

// Text the program prints, built in fixed storage: the program never
// touches the heap. Error texts carry neither the program's name nor a line
// end; the caller adds both.
struct FixedText {
  char text[768];
  std::size_t size;

  [[nodiscard]] std::string_view view() const { return {text, size}; }
};

// "Out: <estimate>\nCorrect: <reference>\n", the program's whole output.
FixedText result_text(double estimate, std::uint32_t reference);

// Why a stream that ended at `position` is too short.
FixedText truncated_input_text(const StreamPosition& position);

FixedText read_error_text(int error);
FixedText write_error_text(int error);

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

// Two options given together (`second` after `first`, both known ones
// such as --help and --version) where one is taken alone; `program` is the
// command whose --help the message points at ("u32stream encode").
FixedText two_options_text(std::string_view program, std::string_view first,
                           std::string_view second);

// Standard input is a terminal, where no binary stream will come from.
FixedText terminal_input_text();
