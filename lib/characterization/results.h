// A grid's or a set of files' results as tables, CSV and JSON.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "characterization/grid.h"
#include "characterization/measure.h"
#include "characterization/plot.h"
#include "toolkit/json_writer.h"

// What range-characterize prints and writes, built as text so that the same
// results always give the same bytes, whatever ran them.

// The grid as a table: a row per shape and D with the quantiles of
// estimate ÷ reference over the trials, or why that D was skipped.
std::string grid_table(const GridOptions& options,
                       const std::vector<Cell>& cells);

// A CSV header and a row per stream; each row's layout, low, high and seed
// rebuild its stream with `u32stream generate`.
std::string grid_csv(const std::vector<Cell>& cells);

// The medians and bands the plot draws, a series per shape.
std::vector<PlotSeries> grid_plot_series(const GridOptions& options,
                                         const std::vector<Cell>& cells);

struct FileResult {
  std::string name;
  Measurement measurement;
};

// A line per file, then the quantiles of the ratio over the files whose
// reference is above 0.
std::string file_table(const std::vector<FileResult>& files);

// A CSV header and a row per file.
std::string file_csv(const std::vector<FileResult>& files);

// The members of range-characterize's JSON after its context (see
// docs/formats.md): for the grid, "streams" (a record per CSV row) and
// "cells" (one per table row); for files, "files" (a record per file) and
// "summary" (the quantiles over those with a reference above 0, or null).
void write_grid_json(JsonWriter& json, const std::vector<Cell>& cells);
void write_file_json(JsonWriter& json, const std::vector<FileResult>& files);
