// A grid's or a set of files' results as tables, CSV and JSON.
#include "characterization/results.h"

#include <cstdio>
#include <optional>

#include "characterization/text_table.h"
#include "toolkit/quote_value.h"

namespace {

// Measurements become tables, CSV, JSON and plot series, for a grid's cells or for a list of
// files. Tables and plot series, and the cells and summary in the JSON, reduce estimate /
// reference to nearest-rank quantiles, while the CSV gives each stream's or file's own figures.
// Quantiles need at least one ratio, so callers first check for a skipped cell or for a set of
// files with no reference above 0. Grid output pairs streams[i] with results[i], so run_grid must
// have filled the results first.
std::vector<std::string> quantile_cells(const Quantiles& q) {
  return {format_ratio(q.median), format_ratio(q.p5), format_ratio(q.p95),
          format_ratio(q.maximum)};
}

// Divides without checking for a reference of 0: a planned grid's D starts at 1, and
// GeneratedStream writes D as the reference. Files go through file_ratios instead.
std::vector<double> ratios(const std::vector<Measurement>& results) {
  std::vector<double> values;
  values.reserve(results.size());
  for (const Measurement& measurement : results) {
    values.push_back(ratio_of(measurement));
  }
  return values;
}

// A file name as given when it is valid UTF-8 with no control character
// (the table pads it by its display width); else quoted and escaped, whole.
std::string display_name(const std::string& name) {
  return is_printable_utf8(name) ? name : quote_value(name, name.size());
}

// The quantiles of estimate ÷ reference over a cell's trials, which it
// must have (not skipped).
Quantiles cell_quantiles(const Cell& cell) {
  return nearest_rank_quantiles(ratios(cell.results));
}

// Shared by the table and the JSON so that both give the same reason, such as "outlier needs at
// least 2 distinct values".
std::string skip_note(const Cell& cell) {
  return std::string(cell.shape->name) + " needs at least " +
         std::to_string(cell.shape->least_distinct) + " distinct values";
}

// The ratios of the files whose reference is above 0: those a ratio
// means something for.
std::vector<double> file_ratios(const std::vector<FileResult>& files) {
  std::vector<double> values;
  for (const FileResult& file : files) {
    if (file.measurement.reference > 0) {
      values.push_back(ratio_of(file.measurement));
    }
  }
  return values;
}

std::string minimum_maximum_fields(const Measurement& m) {
  // A stream with no values shows the estimator nothing.
  if (m.count == 0) {
    // The lone comma parts two empty fields, which keeps the columns after them in place.
    return ",";
  }
  return std::to_string(m.minimum) + "," + std::to_string(m.maximum);
}

// Prints all the digits with no exponent: 1048576 stays "1048576", where %g would give
// "1.04858e+06".
std::string whole(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

}  // namespace

std::string grid_table(const GridOptions& options,
                       const std::vector<Cell>& cells) {
  TextTable table({"shape", "distinct", "count", "median", "p5", "p95", "max"});
  for (const Cell& cell : cells) {
    std::vector<std::string> row = {cell.shape->name,
                                    std::to_string(cell.distinct),
                                    std::to_string(cell.count)};
    if (cell.skipped()) {
      // A skipped row has four cells instead of seven, the note standing where the quantiles would
      // begin.
      row.push_back("skipped: " + skip_note(cell));
    } else {
      // The vector returned lives until the loop ends, so its strings can be moved out rather than
      // copied.
      for (std::string& text : quantile_cells(cell_quantiles(cell))) {
        row.push_back(std::move(text));
      }
    }
    table.add_row(std::move(row));
  }
  return "estimate / reference over " + counted(options.trials, "trial") +
         " a row, " + counted(options.ratio, "value") +
         " per distinct value, seed " + std::to_string(options.seed) + "\n" +
         table.render();
}

// One row a stream, so a skipped cell leaves no row. low and high bound the window the values were
// drawn from, while minimum and maximum are what the estimator saw; seed is the stream's own, not
// the grid's.
std::string grid_csv(const std::vector<Cell>& cells) {
  std::string csv =
      "shape,layout,distinct,count,low,high,seed,minimum,maximum,estimate,"
      "reference\n";
  for (const Cell& cell : cells) {
    for (std::size_t i = 0; i < cell.streams.size(); ++i) {
      const GenerateOptions& options = cell.streams[i];
      const Measurement& m = cell.results[i];
      // Shape names come from the fixed table in grid.cpp and hold no comma or quote, so they go
      // in as they are, unlike the file names in file_csv.
      csv += std::string(cell.shape->name) + "," + layout_name(options) + "," +
             std::to_string(options.distinct) + "," +
             std::to_string(options.count) + "," +
             std::to_string(options.minimum) + "," +
             std::to_string(options.maximum) + "," +
             std::to_string(options.seed) + "," + minimum_maximum_fields(m) +
             "," + whole(m.estimate) + "," + std::to_string(m.reference) + "\n";
    }
  }
  return csv;
}

// Gives one series for each shape picked, in the order of options.shapes, even when all its cells
// were skipped and it has no points.
std::vector<PlotSeries> grid_plot_series(const GridOptions& options,
                                         const std::vector<Cell>& cells) {
  std::vector<PlotSeries> series;
  for (const Shape* shape : options.shapes) {
    PlotSeries line{shape->name, {}};
    for (const Cell& cell : cells) {
      // Shapes are compared by address, which works because plan_grid puts the very pointers of
      // options.shapes into the cells. Skipped cells add no point, so the line for clusters4
      // starts at D = 4.
      if (cell.shape == shape && !cell.skipped()) {
        const Quantiles q = cell_quantiles(cell);
        line.points.push_back(
            {static_cast<double>(cell.distinct), q.median, q.p5, q.p95});
      }
    }
    series.push_back(std::move(line));
  }
  return series;
}

std::string file_table(const std::vector<FileResult>& files) {
  TextTable table({"file", "count", "reference", "estimate", "ratio"});
  for (const FileResult& file : files) {
    const Measurement& m = file.measurement;
    // A reference of 0 would make the division meaningless, so the file keeps its row but shows no
    // ratio.
    const std::string ratio =
        m.reference > 0 ? format_ratio(ratio_of(m)) : "n/a";
    table.add_row({display_name(file.name), std::to_string(m.count),
                   std::to_string(m.reference), whole(m.estimate), ratio});
  }
  std::string text = table.render();
  const std::vector<double> values = file_ratios(files);
  // nearest_rank_quantiles reads the last element, so an empty set must not reach it. Otherwise
  // the summary covers only the files with a ratio: two of three when one has a reference of 0.
  if (values.empty()) {
    return text + "no file has a reference above 0\n";
  }
  const Quantiles q = nearest_rank_quantiles(values);
  return text + "estimate / reference over " + counted(values.size(), "file") +
         " with a reference above 0: median " + format_ratio(q.median) +
         ", p5 " + format_ratio(q.p5) + ", p95 " + format_ratio(q.p95) +
         ", max " + format_ratio(q.maximum) + "\n";
}

std::string file_csv(const std::vector<FileResult>& files) {
  std::string csv = "file,count,minimum,maximum,estimate,reference\n";
  for (const FileResult& file : files) {
    const Measurement& m = file.measurement;
    // csv_field gets the name as given, not the form display_name makes for the table. No ratio is
    // written, but the last two columns give it.
    csv += csv_field(file.name) + "," + std::to_string(m.count) + "," +
           minimum_maximum_fields(m) + "," + whole(m.estimate) + "," +
           std::to_string(m.reference) + "\n";
  }
  return csv;
}

namespace {

// A measurement's least and greatest value, null for a stream of none as
// the CSV leaves them empty; its estimate, always a whole number.
void write_measurement(JsonWriter& json, const Measurement& m) {
  // Tells a stream of no values from one whose least value really is 0; both hold 0 in the
  // Measurement.
  const bool any = m.count > 0;
  json.member("minimum", any ? std::optional{m.minimum} : std::nullopt);
  json.member("maximum", any ? std::optional{m.maximum} : std::nullopt);
  // The cast cuts where whole() rounds; the two agree because the estimate has no fraction.
  json.member("estimate", static_cast<std::uint64_t>(m.estimate));
  json.member("reference", m.reference);
}

// The quantiles of a row, or nulls where it has none.
void write_quantiles(JsonWriter& json, const std::optional<Quantiles>& q) {
  // Each key is written whether or not there are quantiles, so rows with and without them have the
  // same members.
  json.member("median", q ? std::optional{q->median} : std::nullopt);
  json.member("p5", q ? std::optional{q->p5} : std::nullopt);
  json.member("p95", q ? std::optional{q->p95} : std::nullopt);
  json.member("max", q ? std::optional{q->maximum} : std::nullopt);
}

}  // namespace

// Adds two members, "streams" and "cells", to an object the caller must have open. The first lists
// single streams as grid_csv does; the second has a row for every cell, skipped ones included.
void write_grid_json(JsonWriter& json, const std::vector<Cell>& cells) {
  json.key("streams");
  json.begin_array();
  for (const Cell& cell : cells) {
    for (std::size_t i = 0; i < cell.streams.size(); ++i) {
      const GenerateOptions& options = cell.streams[i];
      json.begin_object(true);
      json.member("shape", cell.shape->name);
      json.member("layout", layout_name(options));
      json.member("distinct", options.distinct);
      json.member("count", options.count);
      json.member("low", options.minimum);
      json.member("high", options.maximum);
      json.member("seed", options.seed);
      write_measurement(json, cell.results[i]);
      json.end_object();
    }
  }
  json.end_array();
  json.key("cells");
  json.begin_array();
  for (const Cell& cell : cells) {
    json.begin_object(true);
    json.member("shape", cell.shape->name);
    json.member("distinct", cell.distinct);
    json.member("count", cell.count);
    // 0 for a skipped cell, as run_grid sizes the results by the streams.
    json.member("trials", std::uint64_t{cell.results.size()});
    const bool skipped = cell.skipped();
    // Only the chosen side of the conditional is evaluated, so cell_quantiles is not called for a
    // skipped cell, which has no ratios to rank.
    write_quantiles(
        json, skipped ? std::nullopt : std::optional{cell_quantiles(cell)});
    // Null for a cell that ran, so a reader can test this member alone.
    json.member("skipped",
                skipped ? std::optional{skip_note(cell)} : std::nullopt);
    json.end_object();
  }
  json.end_array();
}

// Adds "files" and "summary" to an object the caller must have open. Every file gets a row, but
// the summary rests only on those with a reference above 0.
void write_file_json(JsonWriter& json, const std::vector<FileResult>& files) {
  json.key("files");
  json.begin_array();
  for (const FileResult& file : files) {
    const Measurement& m = file.measurement;
    json.begin_object(true);
    json.member("file", file.name);
    json.member("count", m.count);
    write_measurement(json, m);
    json.member("ratio",
                m.reference > 0 ? std::optional{ratio_of(m)} : std::nullopt);
    json.end_object();
  }
  json.end_array();
  json.key("summary");
  const std::vector<double> values = file_ratios(files);
  // The key is already written and needs a value, so null stands for a summary with nothing to
  // rank.
  if (values.empty()) {
    json.null();
    return;
  }
  json.begin_object(true);
  // Counts the files that entered the quantiles, which can be fewer than the rows of "files".
  json.member("files", std::uint64_t{values.size()});
  write_quantiles(json, nearest_rank_quantiles(values));
  json.end_object();
}
