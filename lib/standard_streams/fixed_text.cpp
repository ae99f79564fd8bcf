// printf into fixed storage.
#include "standard_streams/fixed_text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

FixedText format_text(const char* format, ...) {
  FixedText line{};
  std::va_list arguments;
  va_start(arguments, format);
  const int written =
      std::vsnprintf(line.text, sizeof line.text, format, arguments);
  va_end(arguments);
  // Every format here fits; clamping only matters for a long system reason.
  line.size = written < 0 ? 0
                          : std::min(static_cast<std::size_t>(written),
                                     sizeof line.text - 1);
  return line;
}
