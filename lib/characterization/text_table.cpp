// Columns of text aligned for a terminal, and CSV fields.
#include "text_table.h"

#include <algorithm>
#include <cstdio>

TextTable::TextTable(std::vector<std::string> header)
    : columns_(header.size()) {
  rows_.push_back(std::move(header));
}

void TextTable::add_row(std::vector<std::string> cells) {
  rows_.push_back(std::move(cells));
}

std::string TextTable::render() const {
  // A note's width does not count: it is the row's last cell, not a column.
  std::vector<std::size_t> widths(columns_, 0);
  for (const auto& row : rows_) {
    const std::size_t aligned =
        row.size() == columns_ ? columns_ : row.size() - 1;
    for (std::size_t i = 0; i < aligned; ++i) {
      widths[i] = std::max(widths[i], row[i].size());
    }
  }
  std::string text;
  for (const auto& row : rows_) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      const bool note = row.size() < columns_ && i + 1 == row.size();
      const std::size_t pad =
          note ? 0 : widths[i] - std::min(widths[i], row[i].size());
      if (i > 0) {
        line += "  ";
      }
      if (i > 0 && !note) {
        line.append(pad, ' ');
      }
      line += row[i];
      if (i == 0) {
        line.append(pad, ' ');
      }
    }
    while (!line.empty() && line.back() == ' ') {
      line.pop_back();
    }
    text += line;
    text += '\n';
  }
  return text;
}

std::string counted(std::uint64_t count, std::string_view noun) {
  return std::to_string(count) + " " + std::string(noun) +
         (count == 1 ? "" : "s");
}

std::string format_ratio(double ratio) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", ratio);
  return text;
}

std::string csv_field(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    return std::string(text);
  }
  std::string quoted = "\"";
  for (const char c : text) {
    quoted += c;
    if (c == '"') {
      quoted += '"';
    }
  }
  quoted += '"';
  return quoted;
}
