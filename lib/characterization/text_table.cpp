// Columns of text aligned for a terminal, and CSV fields.
#include "text_table.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

// One character decoded from the start of `text`: its code point and
// length, or length 0 when the bytes there are not valid UTF-8 (overlong,
// a surrogate, past U+10FFFF, or cut short).
struct Decoded {
  char32_t code;
  std::size_t size;
};

Decoded decode(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) {
    return {lead, 1};
  }
  // The length a lead byte announces, its bits of the code point, and the
  // least code point that needs that length.
  struct Lead {
    std::size_t size;
    char32_t bits;
    char32_t least;
  };
  Lead form{};
  if (lead >= 0xc2 && lead <= 0xdf) {
    form = {2, lead & 0x1fU, 0x80};
  } else if (lead >= 0xe0 && lead <= 0xef) {
    form = {3, lead & 0x0fU, 0x800};
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    form = {4, lead & 0x07U, 0x10000};
  } else {
    return {0, 0};
  }
  const std::size_t size = form.size;
  char32_t code = form.bits;
  const char32_t least = form.least;
  if (text.size() < size) {
    return {0, 0};
  }
  for (std::size_t i = 1; i < size; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xc0U) != 0x80) {
      return {0, 0};
    }
    code = code << 6 | (next & 0x3fU);
  }
  if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
    return {0, 0};
  }
  return {code, size};
}

// East Asian wide and fullwidth characters, the blocks that hold them.
bool is_wide(char32_t code) {
  struct Range {
    char32_t first;
    char32_t last;
  };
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
      widths[i] = std::max(widths[i], display_width(row[i]));
    }
  }
  std::string text;
  for (const auto& row : rows_) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      const bool note = row.size() < columns_ && i + 1 == row.size();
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
    const Decoded character = decode(text);
    // C0 and C1 controls and DEL would act on the terminal.
    if (character.size == 0 || character.code < 0x20 ||
        (character.code >= 0x7f && character.code < 0xa0)) {
      return false;
    }
    text.remove_prefix(character.size);
  }
  return true;
}

std::size_t display_width(std::string_view text) {
  std::size_t width = 0;
  while (!text.empty()) {
    const Decoded character = decode(text);
    width += character.size != 0 && is_wide(character.code) ? 2U : 1U;
    text.remove_prefix(character.size != 0 ? character.size : 1);
  }
  return width;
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
