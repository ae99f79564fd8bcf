// Columns of text aligned for a terminal, and CSV fields.
#include "characterization/text_table.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "toolkit/utf8_character.h"

namespace {

// East Asian wide and fullwidth characters, the blocks that hold them.
bool is_wide(char32_t code) {
  struct Range {
    char32_t first;
    char32_t last;
  };
  // Both ends of a range count as inside it, as the comparison below includes first and last.
  static constexpr Range wide[] = {
      {0x1100, 0x115f},   {0x2e80, 0x303e},   {0x3041, 0x33ff},
      {0x3400, 0x4dbf},   {0x4e00, 0x9fff},   {0xa000, 0xa4cf},
      {0xac00, 0xd7a3},   {0xf900, 0xfaff},   {0xfe30, 0xfe4f},
      {0xff00, 0xff60},   {0xffe0, 0xffe6},   {0x1f300, 0x1f64f},
      {0x1f900, 0x1f9ff}, {0x20000, 0x2fffd}, {0x30000, 0x3fffd},
  };
  return std::any_of(std::begin(wide), std::end(wide), [code](Range range) {
    return code >= range.first && code <= range.last;
  });
}

}  // namespace

// The width count is read from the header before the constructor's body moves it away; the header
// then becomes row 0, so its cells widen columns like any other row's.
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
    // With four header cells, a row of two has only its first measured; the second is the note.
    const std::size_t aligned =
        row.size() == columns_ ? columns_ : row.size() - 1;
    for (std::size_t i = 0; i < aligned; ++i) {
      widths[i] = std::max(widths[i], display_width(row[i]));
    }
  }
  std::string text;
  for (const auto& row : rows_) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      const bool note = row.size() < columns_ && i + 1 == row.size();
      // Padding is counted in terminal columns, not bytes: in a column 6 wide, two wide characters
      // take 4 and get 2 spaces, though they are 6 bytes long.
      const std::size_t pad =
          note ? 0 : widths[i] - std::min(widths[i], display_width(row[i]));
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
    // An empty last cell would otherwise leave its padding at the line's end.
    while (!line.empty() && line.back() == ' ') {
      line.pop_back();
    }
    text += line;
    text += '\n';
  }
  return text;
}

bool is_printable_utf8(std::string_view text) {
  while (!text.empty()) {
    const Utf8Character character = decode_utf8(text);
    // A size of 0 marks bytes that do not decode; returning here also keeps the loop from removing
    // nothing forever. Empty text passes.
    if (character.size == 0 || is_control_character(character.code)) {
      return false;
    }
    text.remove_prefix(character.size);
  }
  return true;
}

std::size_t display_width(std::string_view text) {
  std::size_t width = 0;
  while (!text.empty()) {
    const Utf8Character character = decode_utf8(text);
    width += character.size != 0 && is_wide(character.code) ? 2U : 1U;
    // An undecodable byte is stepped over alone, so the loop ends on any input and decoding
    // resumes at the next byte.
    text.remove_prefix(character.size != 0 ? character.size : 1);
  }
  return width;
}

// Zero takes the plural, and only an s is ever added, so the noun must form its plural that way.
std::string counted(std::uint64_t count, std::string_view noun) {
  return std::to_string(count) + " " + std::string(noun) +
         (count == 1 ? "" : "s");
}

std::string format_ratio(double ratio) {
  char text[64];
  // Rounded, not cut: 0.998 prints as 1.00. A number too long for the buffer is truncated to 63
  // characters.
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
    // The quote just copied is followed by a second, so a"b comes out as "a""b".
    if (c == '"') {
      quoted += '"';
    }
  }
  quoted += '"';
  return quoted;
}
