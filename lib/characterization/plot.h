// Pictures of a grid, drawn by gnuplot.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A picture of estimate ÷ reference against D, drawn by gnuplot.

enum class PictureFormat { svg, png };

// The format a picture's file name asks for, by its extension (.svg or
// .png, in either case); none for any other name.
std::optional<PictureFormat> picture_format(std::string_view path);

struct PlotPoint {
  double distinct;
  double median;
  double p5;
  double p95;
};

struct PlotSeries {
  std::string name;
  std::vector<PlotPoint> points;
};

struct PlotFrame {
  std::string title;
  double max_distinct;
  double max_ratio;
};

// The gnuplot script, data included, that draws each series as a line
// through its medians over a band from its 5th to its 95th percentile, on
// log-log axes, to standard output.
std::string plot_script(PictureFormat format, const PlotFrame& frame,
                        std::span<const PlotSeries> series);

// Runs gnuplot from PATH, without a shell, with `script` on its standard
// input; its standard output becomes `picture`. Returns why it failed, or
// nothing.
std::optional<std::string> run_gnuplot(const std::string& script,
                                       std::vector<unsigned char>& picture);
