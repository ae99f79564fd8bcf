// range-characterize: how far the range estimate strays from the truth, over
// a grid of generated streams of every shape or over stream files.
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "characterization/grid.h"
#include "characterization/plot.h"
#include "characterization/results.h"
#include "characterization/text_table.h"
#include "src/messages.h"
#include "src/stream_decoder.h"
#include "standard_streams/exit_status.h"
#include "toolkit/decimal_option.h"
#include "toolkit/json_writer.h"
#include "toolkit/output_writer.h"
#include "toolkit/progress.h"
#include "toolkit/quote_value.h"
#include "toolkit/replaced_file.h"
#include "toolkit/report.h"
#include "toolkit/same_file.h"
#include "toolkit/standard_descriptors.h"
#include "toolkit/team.h"
#include "toolkit/tool_command_line.h"
#include "toolkit/tool_platform.h"
#include "version.h"

namespace {

constexpr std::uint32_t largest_max_distinct = std::uint32_t{1} << 24;
constexpr std::uint32_t most_trials = 1U << 16;
constexpr unsigned most_jobs = 1024;

// Reports `problem`, if there is one; true when there was.
bool reported(const Problem& problem) {
  if (problem) {
    report("%s", problem.text().c_str());
  }
  return static_cast<bool>(problem);
}

// The files the run writes, each made ready before any work is done, so
// that a name that cannot be written fails at once.
bool open_outputs(
    std::initializer_list<std::pair<ReplacedFile*, const std::string*>>
        outputs) {
  for (const auto& [file, path] : outputs) {
    if (!path->empty() && reported(file->open(*path))) {
      return false;
    }
  }
  return true;
}

// The exit status to end with, given how the run went so far and how the
// write of standard output went (an errno value, 0 for none), reported.
int finish_standard_output(int status, int write_error) {
  return write_error != 0 ? finish_output(write_error) : status;
}

// The files a run writes, each empty when not asked for.
struct OutputPaths {
  std::string csv;
  std::string plot;
  std::string json;
};

// The JSON file's document: the run's context (what ran, on what and on
// how many threads, in which mode, with which settings, `settings` writing
// the mode's own), then the records `records` writes (see docs/formats.md).
std::string json_document(const char* mode, unsigned threads,
                          const OutputPaths& paths,
                          const std::function<void(JsonWriter&)>& settings,
                          const std::function<void(JsonWriter&)>& records) {
  JsonWriter json;
  json.begin_object();
  json.key("context");
  json.begin_object();
  json.member("program", "range-characterize");
  json.member("version", PROJECT_VERSION_TEXT);
  json.string_or_null("cpu_model", tool_platform::cpu_model());
  json.member("cpus", tool_platform::usable_cpus());
  json.member("threads", threads);
  json.member("mode", mode);
  json.key("settings");
  json.begin_object();
  settings(json);
  json.string_or_null("csv", paths.csv);
  json.string_or_null("json", paths.json);
  json.end_object();
  json.end_object();
  records(json);
  json.end_object();
  return json.finish();
}

// Every setting of the grid, as run: the defaults filled in.
void write_grid_settings(JsonWriter& json, const GridOptions& options,
                         unsigned jobs, const std::string& plot_path) {
  json.key("shapes");
  json.begin_array(true);
  for (const Shape* shape : options.shapes) {
    json.string(shape->name);
  }
  json.end_array();
  json.member("max_distinct", options.max_distinct);
  json.member("ratio", options.ratio);
  json.member("trials", options.trials);
  json.member("seed", options.seed);
  json.member("jobs", jobs);
  json.string_or_null("plot", plot_path);
}

void write_file_settings(JsonWriter& json,
                         const std::vector<std::string>& files) {
  json.key("files");
  json.begin_array(true);
  for (const std::string& path : files) {
    json.string(path);
  }
  json.end_array();
}

int run_grid_mode(const GridOptions& options, unsigned jobs,
                  const OutputPaths& paths) {
  ReplacedFile csv;
  ReplacedFile plot;
  ReplacedFile json_file;
  if (!open_outputs({{&csv, &paths.csv},
                     {&plot, &paths.plot},
                     {&json_file, &paths.json}})) {
    return exit_failure;
  }
  // Where gnuplot's absence would show only once it is run, it is known now.
  if (plot.is_open() && reported(find_gnuplot())) {
    return exit_failure;
  }
  std::vector<Cell> cells;
  Problem grid_problem;
  unsigned threads = 0;
  // A grid too large for the memory fails on its list of streams (their
  // settings, then a result and a place in the work for each).
  try {
    cells = plan_grid(options);
  } catch (const std::bad_alloc&) {
    report(
        "out of memory for the list of the grid's streams; give fewer "
        "--trials or a smaller --max-distinct");
    return exit_failure;
  }
  Progress progress(grid_bytes(cells), tool_platform::is_terminal(stderr));
  try {
    grid_problem = run_grid(
        cells, jobs, [&](std::uint64_t done) { progress.update(done); },
        threads);
  } catch (const std::bad_alloc&) {
    grid_problem = Problem(
        "out of memory for the grid's results, its list of work, or a "
        "stream's own; give fewer --trials or a smaller --max-distinct");
  }
  if (grid_problem) {
    progress.finish(false);
    report("%s", grid_problem.text().c_str());
    return exit_failure;
  }
  progress.finish(true);

  // The files first, so that a reader of the table gone (the run then
  // ended by SIGPIPE) takes none of the grid's results with it.
  int status = exit_success;
  if (csv.is_open() && reported(csv.finish(grid_csv(cells)))) {
    status = exit_failure;
  }
  if (json_file.is_open() &&
      reported(json_file.finish(json_document(
          "grid", threads, paths,
          [&](JsonWriter& json) {
            write_grid_settings(json, options, jobs, paths.plot);
          },
          [&](JsonWriter& json) { write_grid_json(json, cells); })))) {
    status = exit_failure;
  }
  if (plot.is_open()) {
    const PlotFrame frame{
        "Range estimate ÷ reference: median and 5–95% band over " +
            counted(options.trials, "trial") + ", " +
            counted(options.ratio, "value") + " per distinct value",
        static_cast<double>(options.max_distinct),
        static_cast<double>(options.ratio)};
    std::vector<unsigned char> picture;
    if (reported(run_gnuplot(plot_script(*picture_format(paths.plot), frame,
                                         grid_plot_series(options, cells)),
                             picture)) ||
        reported(plot.finish(
            {reinterpret_cast<const char*>(picture.data()), picture.size()}))) {
      status = exit_failure;
    }
  }
  const int write_error = write_standard_output(grid_table(options, cells));
  return finish_standard_output(status, write_error);
}

int run_file_mode(const std::vector<std::string>& files,
                  const OutputPaths& paths) {
  ReplacedFile csv;
  ReplacedFile json_file;
  if (!open_outputs({{&csv, &paths.csv}, {&json_file, &paths.json}})) {
    return exit_failure;
  }
  int status = exit_success;
  std::vector<FileResult> results;
  std::vector<unsigned char> buffer(read_block_size);
  for (const std::string& path : files) {
    const std::string name = quote_value(path, path.size());
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
      report("%s: cannot open: %s", name.c_str(), std::strerror(errno));
      status = exit_failure;
      continue;
    }
    // A binary stream does not come from a person typing.
    if (tool_platform::is_terminal(file)) {
      (void)std::fclose(file);
      report(
          "%s: is a terminal, but range-characterize reads a binary "
          "stream from each file; name stream files",
          name.c_str());
      status = exit_failure;
      continue;
    }
    FileStream stream(file);
    StreamDecoder decoder;
    FileResult result{path, {}};
    const int error =
        measure_stream(stream, buffer, decoder, result.measurement);
    (void)std::fclose(file);
    if (error != 0) {
      report("%s: cannot read: %s", name.c_str(), std::strerror(error));
      status = exit_failure;
    } else if (!decoder.done()) {
      const FixedText text = truncated_input_text(decoder.position());
      report("%s: %.*s", name.c_str(), static_cast<int>(text.size), text.text);
      status = exit_failure;
    } else {
      results.push_back(std::move(result));
    }
  }
  // The files first, as in the grid's mode.
  if (csv.is_open() && reported(csv.finish(file_csv(results)))) {
    status = exit_failure;
  }
  if (json_file.is_open() &&
      reported(json_file.finish(json_document(
          "files", 1, paths,
          [&](JsonWriter& json) { write_file_settings(json, files); },
          [&](JsonWriter& json) { write_file_json(json, results); })))) {
    status = exit_failure;
  }
  const int write_error = write_standard_output(file_table(results));
  return finish_standard_output(status, write_error);
}

// --shapes' comma-separated names, in the order given, each once.
Problem parse_shapes(const std::string& text,
                     std::vector<const Shape*>& shapes) {
  shapes.clear();
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string name = text.substr(start, comma - start);
    const Shape* shape = find_shape(name);
    if (shape == nullptr) {
      std::string known;
      for (const Shape& each : all_shapes()) {
        known += known.empty() ? "" : ", ";
        known += each.name;
      }
      return Problem("--shapes: " + quote_value(name) +
                     " is not a shape; expected " + known);
    }
    if (std::find(shapes.begin(), shapes.end(), shape) == shapes.end()) {
      shapes.push_back(shape);
    }
    if (comma == text.size()) {
      return {};
    }
    start = comma + 1;
  }
}

// The options that shape the grid, and mean nothing with stream files.
constexpr std::array<std::string_view, 7> grid_only = {
    "--shapes", "--max-distinct", "--ratio", "--trials",
    "--seed",   "--jobs",         "--plot"};

// With stream files, none of the grid's options.
Problem files_problem(const ParsedOptions& parsed) {
  for (const std::string_view name : grid_only) {
    if (parsed.given(name)) {
      return Problem(std::string(name) +
                     " applies to the grid of generated streams, not to "
                     "stream files");
    }
  }
  return {};
}

// The grid the options ask for, or why it cannot be run.
Problem grid_options(const ParsedOptions& parsed, GridOptions& grid) {
  parsed.take("--max-distinct", grid.max_distinct);
  parsed.take("--ratio", grid.ratio);
  parsed.take("--trials", grid.trials);
  parsed.take("--seed", grid.seed);
  if (!std::has_single_bit(grid.max_distinct)) {
    return Problem("--max-distinct: " + std::to_string(grid.max_distinct) +
                   " is not a power of two; expected 1, 2, 4, ... up to " +
                   std::to_string(largest_max_distinct));
  }
  const std::uint64_t values = std::uint64_t{grid.ratio} * grid.max_distinct;
  if (values > UINT32_MAX) {
    return Problem("--ratio " + std::to_string(grid.ratio) +
                   " with --max-distinct " + std::to_string(grid.max_distinct) +
                   " asks for streams of " + std::to_string(values) +
                   " values; expected at most " + std::to_string(UINT32_MAX));
  }
  const std::string& plot_path = parsed.text("--plot");
  if (!plot_path.empty() && !picture_format(plot_path)) {
    return Problem("--plot: " + quote_value(plot_path) +
                   " does not end in .svg or .png");
  }
  if (parsed.given("--shapes")) {
    return parse_shapes(parsed.text("--shapes"), grid.shapes);
  }
  for (const Shape& shape : all_shapes()) {
    grid.shapes.push_back(&shape);
  }
  return {};
}

// Two outputs under one name, however spelled, would each replace the
// other, an output that is a stream file to read would replace it, and one
// that is standard output's or error's file would take it from the table
// or the messages written there.
Problem outputs_problem(const OutputPaths& paths,
                        const std::vector<std::string>& files) {
  const std::pair<const char*, const std::string*> outputs[] = {
      {"--csv", &paths.csv}, {"--plot", &paths.plot}, {"--json", &paths.json}};
  for (std::size_t i = 0; i < std::size(outputs); ++i) {
    if (outputs[i].second->empty()) {
      continue;
    }
    if (const char* stream =
            tool_platform::standard_stream_file(*outputs[i].second)) {
      return Problem(std::string(outputs[i].first) + ": " +
                     quote_value(*outputs[i].second) + " is the file " +
                     stream + " goes to; expected a file of its own");
    }
    for (const std::string& file : files) {
      if (same_file(*outputs[i].second, file)) {
        return Problem(std::string(outputs[i].first) + ": " +
                       quote_value(*outputs[i].second) +
                       " is one of the stream files to read; expected a file "
                       "of its own");
      }
    }
    for (std::size_t j = i + 1; j < std::size(outputs); ++j) {
      if (!outputs[j].second->empty() &&
          same_file(*outputs[i].second, *outputs[j].second)) {
        return Problem(std::string(outputs[i].first) + " and " +
                       outputs[j].first + " both name " +
                       quote_value(*outputs[i].second) +
                       "; expected a file each");
      }
    }
  }
  return {};
}

// The files' mode or the grid's, as the operands say.
int characterize(const ParsedOptions& parsed) {
  const OutputPaths paths{parsed.text("--csv"), parsed.text("--plot"),
                          parsed.text("--json")};
  if (const Problem problem = outputs_problem(paths, parsed.operands)) {
    return usage_error(parsed.command(), problem);
  }
  if (!parsed.operands.empty()) {
    if (const Problem problem = files_problem(parsed)) {
      return usage_error(parsed.command(), problem);
    }
    return run_file_mode(parsed.operands, paths);
  }
  GridOptions grid;
  unsigned jobs = Team::default_size();
  parsed.take("--jobs", jobs);
  if (const Problem problem = grid_options(parsed, grid)) {
    return usage_error(parsed.command(), problem);
  }
  return run_grid_mode(grid, jobs, paths);
}

// What --help says of the shapes, after the options.
const std::string& shapes_notes() {
  static const std::string notes = [] {
    std::string text = "Shapes:\n";
    for (const Shape& shape : all_shapes()) {
      text += "  " + std::string(shape.name) + ": " + shape.description + "\n";
    }
    return text;
  }();
  return notes;
}

std::vector<Option> option_table() {
  const GridOptions defaults;
  return {
      {.name = "--shapes",
       .kind = OptionKind::text,
       .value_name = "LIST",
       .help = "Shapes to run, comma-separated, of those below.",
       .default_text = "all"},
      {.name = "--max-distinct",
       .kind = OptionKind::decimal,
       .value_name = "N",
       .help = "Largest D, a power of two; D takes every power of two up to "
               "it.",
       .default_text = std::to_string(defaults.max_distinct),
       .range = {1, largest_max_distinct}},
      {.name = "--ratio",
       .kind = OptionKind::decimal,
       .value_name = "N",
       .help = "Values per distinct value: each stream holds R x D values.",
       .default_text = std::to_string(defaults.ratio),
       .range = {1, UINT32_MAX}},
      {.name = "--trials",
       .kind = OptionKind::decimal,
       .value_name = "N",
       .help = "Streams per shape and D, each with its own seed.",
       .default_text = std::to_string(defaults.trials),
       .range = {1, most_trials}},
      {.name = "--seed",
       .kind = OptionKind::decimal,
       .value_name = "N",
       .help = "Seed of the whole grid; the same arguments give the same "
               "results.",
       .default_text = std::to_string(defaults.seed)},
      {.name = "--jobs",
       .kind = OptionKind::decimal,
       .value_name = "N",
       .help = "Threads to run streams on.",
       .default_text = "the CPUs it may run on",
       .range = {1, most_jobs}},
      {.name = "--plot",
       .kind = OptionKind::file,
       .value_name = "FILE",
       .help = "Draw estimate / reference against D into FILE, .svg or .png, "
               "with gnuplot."},
      {.name = "--csv",
       .kind = OptionKind::file,
       .value_name = "FILE",
       .help = "Write a CSV row per stream (or file) into FILE."},
      {.name = "--json",
       .kind = OptionKind::file,
       .value_name = "FILE",
       .help = "Write the run's context and settings and a record per "
               "stream (or file) and per table row into FILE as JSON."},
  };
}

}  // namespace

int main(int argc, char** argv) {
  set_program_name("range-characterize");
  hold_standard_streams();
  // Like any filter, it ends silently when its reader goes away; a gnuplot
  // that dies early is reported instead (see run_gnuplot).
  tool_platform::end_silently_on_broken_pipes();
  tool_platform::report_writes_past_file_size_limit();
  try {
    const Command command{
        .name = "range-characterize",
        .description =
            "Run the range estimator over seeded streams of every shape, or "
            "over stream files (FILE), and summarise estimate / reference.",
        .options = option_table(),
        .operands = "[FILE]...",
        .notes = shapes_notes(),
        .run = characterize};
    return run_command_line(command, argc, argv);
  } catch (const std::exception& error) {
    report("%s", error.what());
    return exit_failure;
  }
}
