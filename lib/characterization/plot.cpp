// The gnuplot script for a grid's picture.
#include "characterization/plot.h"

#include <algorithm>
#include <cstdio>

namespace {

// Colour-blind-safe colours, with dash patterns and point shapes as well so
// that lines lying on top of each other still tell apart in the key.
constexpr const char* colours[] = {"#1b9e77", "#d95f02", "#7570b3", "#e7298a",
                                   "#66a61e", "#e6ab02", "#a6761d", "#666666"};
constexpr std::size_t colour_count = sizeof colours / sizeof colours[0];

// Only `text` is folded, and only its ASCII letters, so `end` must be given in lower case.
bool ends_with_ignoring_case(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) {
    return false;
  }
  text.remove_prefix(text.size() - end.size());
  for (std::size_t i = 0; i < end.size(); ++i) {
    const char c = text[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) !=
        end[i]) {
      return false;
    }
  }
  return true;
}

// Appends at most 255 characters: snprintf returns the full length even when it cut the line,
// hence the min. A negative size, an error, appends nothing.
void append_format(std::string& text, const char* format, auto... arguments) {
  char line[256];
  const int size = std::snprintf(line, sizeof line, format, arguments...);
  if (size > 0) {
    text.append(line,
                std::min(static_cast<std::size_t>(size), sizeof line - 1));
  }
}

// gnuplot's double-quoted strings take backslash escapes.
std::string quoted(std::string_view text) {
  std::string result = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      result += '\\';
    }
    result += c;
  }
  result += '"';
  return result;
}

}  // namespace

std::optional<PictureFormat> picture_format(std::string_view path) {
  if (ends_with_ignoring_case(path, ".svg")) {
    return PictureFormat::svg;
  }
  if (ends_with_ignoring_case(path, ".png")) {
    return PictureFormat::png;
  }
  return std::nullopt;
}

std::string plot_script(PictureFormat format, const PlotFrame& frame,
                        std::span<const PlotSeries> series) {
  std::string script = "set encoding utf8\n";
  script += format == PictureFormat::svg
                ? "set terminal svg size 1100,700 dynamic enhanced font "
                  "\"sans,13\" background rgb \"white\"\n"
                : "set terminal pngcairo size 1100,700 enhanced font "
                  "\"sans,11\" background rgb \"white\"\n";
  // No file name: the picture goes to standard output.
  script += "set output\n";
  // The terminals are set to enhanced text, where an underscore or caret in the title would become
  // a subscript or superscript; noenhanced prints it as it is.
  script += "set title " + quoted(frame.title) + " noenhanced\n";
  // `%L` is the exponent in the axis's log base, so with base 2 a D of 1024 is labelled 2 with a
  // raised 10. That label is what needs the enhanced terminal.
  script +=
      "set xlabel \"distinct values D (the reference)\" noenhanced\n"
      "set ylabel \"estimate ÷ reference\" noenhanced\n"
      "set logscale xy 2\n"
      "set format x \"2^{%L}\"\n"
      "set format y \"%g\"\n"
      "set grid xtics ytics lc rgb \"#dddddd\"\n"
      "set key outside right center noenhanced spacing 1.3\n"
      "set style fill transparent solid 0.15 noborder\n";
  // A log axis cannot start at 0. 0.8 is 1 / 1.25, so the margin below 1 looks as wide as the one
  // above the maximum: 65536 gives a range up to 81920.
  append_format(script, "set xrange [0.8:%.17g]\n", frame.max_distinct * 1.25);
  append_format(script, "set yrange [0.8:%.17g]\n", frame.max_ratio * 1.25);
  // Several shapes meet at the cap; say why they lie on one line.
  append_format(script,
                "set label 1 \"no estimate exceeds the count: %.17g values "
                "per distinct value\" at graph 0.98, first %.17g right "
                "offset 0,0.9 noenhanced\n",
                frame.max_ratio, frame.max_ratio);
  // Each series' points go into a named block, $shape0 onwards, which must stand before the plot
  // command. That command reads every block twice, for the band and for the line.
  for (std::size_t i = 0; i < series.size(); ++i) {
    append_format(script, "$shape%zu << EOD\n", i);
    for (const PlotPoint& point : series[i].points) {
      append_format(script, "%.17g %.17g %.17g %.17g\n", point.distinct,
                    point.median, point.p5, point.p95);
    }
    script += "EOD\n";
  }
  // One plot command draws everything, since a second would start a new picture. A backslash at
  // the line's end continues it, and the comma goes before every series but the first.
  script += "plot ";
  for (std::size_t i = 0; i < series.size(); ++i) {
    const char* colour = colours[i % colour_count];
    if (i > 0) {
      script += ", \\\n     ";
    }
    // Columns 1, 3 and 4 are D, p5 and p95. The band comes before its line so that the line is
    // drawn over it, and notitle keeps it out of the key.
    append_format(script,
                  "$shape%zu using 1:3:4 with filledcurves lc rgb \"%s\" "
                  "notitle, \\\n     ",
                  i, colour);
    // Dashes repeat after 5 series and colours after 8, so the two do not repeat together: series
    // 0 and 5 share dash 1 but differ in colour and in point type, 4 and 14.
    append_format(script,
                  "$shape%zu using 1:2 with linespoints lw 2 dt %zu pt %zu "
                  "ps 0.9 lc rgb \"%s\" title ",
                  i, i % 5 + 1, 2 * i + 4, colour);
    // Appended on its own because append_format would cut a long name, and with it the closing
    // quote.
    script += quoted(series[i].name);
  }
  script += "\n";
  return script;
}
