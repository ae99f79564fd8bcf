// range-characterize: how far the range estimate strays from the truth, over
// a grid of generated streams of every shape or over stream files.
#include <CLI/CLI.hpp>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "checked_write.h"
#include "decimal_option.h"
#include "exit_status.h"
#include "grid.h"
#include "messages.h"
#include "output_writer.h"
#include "plot.h"
#include "progress.h"
#include "quote_value.h"
#include "report.h"
#include "results.h"
#include "stream_decoder.h"
#include "team.h"
#include "text_table.h"
#include "tool_command_line.h"
#include "tool_platform.h"

namespace {

constexpr std::uint32_t largest_max_distinct = std::uint32_t{1} << 24;
constexpr std::uint32_t most_trials = 1U << 16;
constexpr unsigned most_jobs = 1024;

// A file this program writes, written whole and checked when closed. The
// CSV file is opened before the work starts, so that a bad name fails at
// once.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() {
    if (file_ != nullptr) {
      (void)std::fclose(file_);
    }
  }

  bool open(const std::string& path) {
    path_ = path;
    file_ = std::fopen(path.c_str(), "wb");
    return file_ != nullptr || fail();
  }
  [[nodiscard]] bool is_open() const { return file_ != nullptr; }

  // Writes `text` and closes the file; false, after reporting why, if
  // anything failed.
  bool finish(std::string_view text) {
    int error = checked_write(file_, text.data(), text.size());
    const int close_error = checked_close(file_);
    file_ = nullptr;
    if (error == 0) {
      error = close_error;
    }
    return error == 0 || fail(error);
  }

 private:
  bool fail(int error = errno) const {
    report("cannot write %s: %s", quote_value(path_).c_str(),
           platform::error_text(error));
    return false;
  }

  std::string path_;
  std::FILE* file_ = nullptr;
};

// The exit status to end with, given how the run went so far and how the
// write of standard output went (an errno value, 0 for none), reported.
int finish_standard_output(int status, int write_error) {
  return write_error != 0 ? finish_output(write_error) : status;
}

int run_grid_mode(const GridOptions& options, unsigned jobs,
                  const std::string& csv_path, const std::string& plot_path) {
  OutputFile csv;
  if (!csv_path.empty() && !csv.open(csv_path)) {
    return exit_failure;
  }
  std::vector<Cell> cells = plan_grid(options);
  Progress progress(grid_bytes(cells), platform::standard_error_is_terminal());
  Problem grid_problem;
  try {
    grid_problem = run_grid(cells, jobs,
                            [&](std::uint64_t done) { progress.update(done); });
  } catch (const std::bad_alloc&) {
    grid_problem = Problem("out of memory for a stream of the grid's");
  }
  if (grid_problem) {
    progress.finish(false);
    report("%s", grid_problem.text().c_str());
    return exit_failure;
  }
  progress.finish(true);

  int status = exit_success;
  const int write_error = write_standard_output(grid_table(options, cells));
  if (csv.is_open() && !csv.finish(grid_csv(cells))) {
    status = exit_failure;
  }
  if (!plot_path.empty()) {
    const PlotFrame frame{
        "Range estimate ÷ reference: median and 5–95% band over " +
            counted(options.trials, "trial") + ", " +
            counted(options.ratio, "value") + " per distinct value",
        static_cast<double>(options.max_distinct),
        static_cast<double>(options.ratio)};
    std::vector<unsigned char> picture;
    const std::optional<std::string> problem =
        run_gnuplot(plot_script(*picture_format(plot_path), frame,
                                grid_plot_series(options, cells)),
                    picture);
    OutputFile file;
    if (problem) {
      report("%s", problem->c_str());
      status = exit_failure;
    } else if (!file.open(plot_path) ||
               !file.finish({reinterpret_cast<const char*>(picture.data()),
                             picture.size()})) {
      status = exit_failure;
    }
  }
  return finish_standard_output(status, write_error);
}

int run_file_mode(const std::vector<std::string>& paths,
                  const std::string& csv_path) {
  OutputFile csv;
  if (!csv_path.empty() && !csv.open(csv_path)) {
    return exit_failure;
  }
  int status = exit_success;
  std::vector<FileResult> results;
  std::vector<unsigned char> buffer(read_block_size);
  for (const std::string& path : paths) {
    const std::string name = quote_value(path, path.size());
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
      report("%s: cannot open: %s", name.c_str(), platform::error_text(errno));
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
      report("%s: cannot read: %s", name.c_str(), platform::error_text(error));
      status = exit_failure;
    } else if (!decoder.done()) {
      const FixedText text = truncated_input_text(decoder.position());
      report("%s: %.*s", name.c_str(), static_cast<int>(text.size), text.text);
      status = exit_failure;
    } else {
      results.push_back(std::move(result));
    }
  }
  const int write_error = write_standard_output(file_table(results));
  if (csv.is_open() && !csv.finish(file_csv(results))) {
    status = exit_failure;
  }
  return finish_standard_output(status, write_error);
}

// --shapes' comma-separated names, in the order given, each once.
std::optional<std::string> parse_shapes(const std::string& text,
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
      return "--shapes: " + quote_value(name) + " is not a shape; expected " +
             known;
    }
    if (std::find(shapes.begin(), shapes.end(), shape) == shapes.end()) {
      shapes.push_back(shape);
    }
    if (comma == text.size()) {
      return std::nullopt;
    }
    start = comma + 1;
  }
}

std::string shapes_help() {
  std::string help = "Shapes to run, comma-separated; default: all of";
  for (const Shape& shape : all_shapes()) {
    help += "\n  " + std::string(shape.name) + ": " + shape.description;
  }
  return help;
}

int run(int argc, char** argv) {
  CLI::App app{
      "Run the range estimator over seeded streams of every shape, or over "
      "stream files, and summarise estimate / reference.",
      "range-characterize"};

  GridOptions grid;
  unsigned jobs = Team::default_size();
  std::string shapes_text;
  std::string csv_path;
  std::string plot_path;
  std::vector<std::string> files;
  CLI::Option* const shapes_option =
      app.add_option("--shapes", shapes_text, shapes_help())->type_name("LIST");
  CLI::Option* const plot_option =
      app.add_option("--plot", plot_path,
                     "Draw estimate / reference against D into FILE, .svg or "
                     ".png, with gnuplot.")
          ->type_name("FILE");
  const std::vector<CLI::Option*> grid_options = {
      shapes_option,
      add_decimal_option(app, "--max-distinct", grid.max_distinct,
                         "Largest D, a power of two; D takes every power of "
                         "two up to it.",
                         {1, largest_max_distinct})
          ->default_str(std::to_string(grid.max_distinct)),
      add_decimal_option(app, "--ratio", grid.ratio,
                         "Values per distinct value: each stream holds R x D "
                         "values.",
                         {1, UINT32_MAX})
          ->default_str(std::to_string(grid.ratio)),
      add_decimal_option(app, "--trials", grid.trials,
                         "Streams per shape and D, each with its own seed.",
                         {1, most_trials})
          ->default_str(std::to_string(grid.trials)),
      add_decimal_option(app, "--seed", grid.seed,
                         "Seed of the whole grid; the same arguments give the "
                         "same results.")
          ->default_str(std::to_string(grid.seed)),
      add_decimal_option(app, "--jobs", jobs, "Threads to run streams on.",
                         {1, most_jobs})
          ->default_str("the CPUs it may run on"),
      plot_option,
  };
  CLI::Option* const csv_option =
      app.add_option("--csv", csv_path,
                     "Write a CSV row per stream (or file) into FILE.")
          ->type_name("FILE");
  app.add_option("files", files, "Stream files to run instead of the grid.")
      ->type_name("FILE");

  if (const std::optional<int> status = parse_command_line(app, argc, argv)) {
    return *status;
  }

  for (const CLI::Option* option : {csv_option, plot_option}) {
    if (option->count() > 0 && option->as<std::string>().empty()) {
      return usage_error(option->get_name() + ": '' is not a file name");
    }
  }
  if (!files.empty()) {
    for (const CLI::Option* option : grid_options) {
      if (option->count() > 0) {
        return usage_error(option->get_name() +
                           " applies to the grid of generated streams, not "
                           "to stream files");
      }
    }
    return run_file_mode(files, csv_path);
  }

  if (!std::has_single_bit(grid.max_distinct)) {
    return usage_error("--max-distinct: " + std::to_string(grid.max_distinct) +
                       " is not a power of two; expected 1, 2, 4, ... up to " +
                       std::to_string(largest_max_distinct));
  }
  const std::uint64_t values = std::uint64_t{grid.ratio} * grid.max_distinct;
  if (values > UINT32_MAX) {
    return usage_error(
        "--ratio " + std::to_string(grid.ratio) + " with --max-distinct " +
        std::to_string(grid.max_distinct) + " asks for streams of " +
        std::to_string(values) + " values; expected at most 4294967295");
  }
  if (shapes_option->count() == 0) {
    for (const Shape& shape : all_shapes()) {
      grid.shapes.push_back(&shape);
    }
  } else if (const auto problem = parse_shapes(shapes_text, grid.shapes)) {
    return usage_error(*problem);
  }
  if (!plot_path.empty() && !picture_format(plot_path)) {
    return usage_error("--plot: " + quote_value(plot_path) +
                       " does not end in .svg or .png");
  }
  return run_grid_mode(grid, jobs, csv_path, plot_path);
}

}  // namespace

int main(int argc, char** argv) {
  set_program_name("range-characterize");
  // Like any filter, it ends silently when its reader goes away; a gnuplot
  // that dies early is reported instead (see run_gnuplot).
  platform::end_silently_on_broken_pipes();
  try {
    return run(argc, argv);
  } catch (const std::exception& error) {
    report("%s", error.what());
    return exit_failure;
  }
}
