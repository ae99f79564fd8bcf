// Columns of text aligned for a terminal, and CSV fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Rows of text in aligned columns for a terminal, by display width: the
// first column to the left, the others to the right, two spaces between. A row
// with fewer cells than the header ends in a note that runs on past the
// columns.
class TextTable {
 public:
  explicit TextTable(std::vector<std::string> header);
  void add_row(std::vector<std::string> cells);
  [[nodiscard]] std::string render() const;

 private:
  std::vector<std::vector<std::string>> rows_;
  std::size_t columns_;
};

// Whether `text` is valid UTF-8 holding no control character, so that it
// can go to a terminal as it is.
bool is_printable_utf8(std::string_view text);

// The columns `text` takes on a terminal: one a character, two for an East
// Asian wide one; a byte that is not valid UTF-8 counts as one.
std::size_t display_width(std::string_view text);

// "1 trial", "16 trials": a count and its noun.
std::string counted(std::uint64_t count, std::string_view noun);

// A ratio as the table and the file lines print it: two decimals.
std::string format_ratio(double ratio);

// `text` as one CSV field: quoted, with quotes doubled, when it holds a
// comma, a quote or a line end.
std::string csv_field(std::string_view text);
