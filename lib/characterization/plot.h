// Pictures of a grid, drawn by gnuplot.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "problem/problem.h"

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

// How long gnuplot may take before it is taken for hung (it can be: under
// a tight address-space limit it was seen to wait forever). Whatever the
// grid, a picture has at most 7 shapes x 25 values of D, and gnuplot's time
// is mostly its start: the 1024 x 4 grid and the default one each took
// 0.02 s (SVG) to 0.11 s (PNG) on an AMD EPYC, on one CPU as on all, 0.20 s
// with 15 at once, and 0.9 s on that CPU emulated by qemu-x86_64, a machine
// some 9 times slower. 10 s is 10 times the slowest of these.
inline constexpr std::chrono::milliseconds longest_plot{10'000};

// Whether gnuplot is there to run, checked before the work. On Windows,
// gnuplot.exe in a folder of the PATH, else "gnuplot is not on the PATH";
// on POSIX systems always fine, run_gnuplot naming the package of a
// missing one.
Problem find_gnuplot();

// Runs gnuplot from PATH, without a shell, with `script` on its standard
// input; its standard output becomes `picture`. A gnuplot still running
// after `bound` is ended and that is the problem reported.
Problem run_gnuplot(const std::string& script,
                    std::vector<unsigned char>& picture,
                    std::chrono::milliseconds bound = longest_plot);
