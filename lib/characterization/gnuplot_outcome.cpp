// How the end of a gnuplot run is worded.
#include "characterization/gnuplot_outcome.h"

#include <cstdio>

namespace {

// gnuplot's first line of complaint, without its blanks and pointers.
std::string first_complaint(const std::string& errors) {
  std::size_t start = 0;
  while (start < errors.size()) {
    std::size_t end = errors.find('\n', start);
    if (end == std::string::npos) {
      // A last line without a newline ends at the text's end; start then passes it and the loop
      // stops.
      end = errors.size();
    }
    // Windows' gnuplot ends its lines in CR LF.
    std::string line = errors.substr(start, end - start);
    // Taken off before the search below, which would count a lone CR as text.
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    const std::size_t text = line.find_first_not_of(" \t^");
    if (text != std::string::npos) {
      return line.substr(text);
    }
    start = end + 1;
  }
  return "no message";
}

}  // namespace

Problem gnuplot_stopped(std::chrono::milliseconds bound) {
  // %g drops needless zeros: 1500 ms reads "1.5", 30000 ms "30".
  char seconds[32];
  (void)std::snprintf(seconds, sizeof seconds, "%g",
                      std::chrono::duration<double>(bound).count());
  return Problem(std::string("gnuplot had not finished after ") + seconds +
                 " s, far longer than a plot takes; it was stopped");
}

Problem gnuplot_finished(int exit_status, const std::string& errors,
                         const std::vector<unsigned char>& picture) {
  // Tested before the picture, so a failed run that wrote part of one is still a failure.
  if (exit_status != 0) {
    return Problem("gnuplot failed with exit status " +
                   std::to_string(exit_status) + ": " +
                   first_complaint(errors));
  }
  if (picture.empty()) {
    return Problem("gnuplot drew nothing: " + first_complaint(errors));
  }
  return {};
}
