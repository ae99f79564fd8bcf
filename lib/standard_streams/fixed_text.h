// A line of text in fixed storage, for programs that never touch the heap.
#pragma once

#include <cstddef>
#include <string_view>

#include "standard_streams/printf_format.h"

// Text a program prints, built in fixed storage: range-estimate never
// touches the heap. Error texts carry neither the program's name nor a line
// end; the caller adds both.
struct FixedText {
  char text[768];
  std::size_t size;

  [[nodiscard]] std::string_view view() const { return {text, size}; }
};

// printf into a FixedText, cut to fit.
[[PRINTF_FORMAT(1, 2)]] FixedText format_text(const char* format, ...);
