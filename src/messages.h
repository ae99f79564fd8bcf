// Every line range-estimate prints, in fixed storage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "stream_position.h"

// The text of every line the program prints, built in fixed storage: the
// program never touches the heap. Error texts carry neither the program's
// name nor a line end; the caller adds both.
struct Line {
  char text[768];
  std::size_t size;

  [[nodiscard]] std::string_view view() const { return {text, size}; }
};

// "Out: <estimate>\nCorrect: <reference>\n", the program's whole output.
Line report_line(double estimate, std::uint32_t reference);

// Why a stream that ended at `position` is too short.
Line truncated_input_text(const StreamPosition& position);

Line read_error_text(int error);
Line write_error_text(int error);

// --help's text, and --version's line: "range-estimate X.Y.Z\n".
std::string_view help_text();
Line version_line();

// An argument the program does not take; `is_file` when it names an
// existing file, which the user probably meant to give as the stream.
Line bad_argument_text(std::string_view argument, bool is_file);

// Standard input is a terminal, where no binary stream will come from.
Line terminal_input_text();
