// The gnuplot script for a grid's picture, and gnuplot run on it.
#include "characterization/plot.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

// Colour-blind-safe colours, with dash patterns and point shapes as well so
// that lines lying on top of each other still tell apart in the key.
constexpr const char* colours[] = {"#1b9e77", "#d95f02", "#7570b3", "#e7298a",
                                   "#66a61e", "#e6ab02", "#a6761d", "#666666"};
constexpr std::size_t colour_count = sizeof colours / sizeof colours[0];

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

class Pipe {
 public:
  Pipe() {
    if (pipe2(ends_, O_CLOEXEC) != 0) {
      ends_[0] = ends_[1] = -1;
    }
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    close_end(0);
    close_end(1);
  }
  [[nodiscard]] bool ok() const { return ends_[0] >= 0; }
  [[nodiscard]] int end(int which) const { return ends_[which]; }
  void close_end(int which) {
    if (ends_[which] >= 0) {
      close(ends_[which]);
      ends_[which] = -1;
    }
  }

 private:
  int ends_[2] = {-1, -1};
};

// write(), but a reader that has gone fails it with EPIPE without the
// SIGPIPE that would end this program, which keeps SIGPIPE's default for
// its own standard output: the signal is blocked in this thread (a pipe's
// SIGPIPE goes to the thread that wrote) and the one the write raised is
// taken before it is unblocked.
ssize_t write_to_child(int fd, const void* bytes, std::size_t size) {
  sigset_t broken_pipe;
  sigset_t previous;
  sigemptyset(&broken_pipe);
  sigaddset(&broken_pipe, SIGPIPE);
  (void)pthread_sigmask(SIG_BLOCK, &broken_pipe, &previous);
  const ssize_t written = write(fd, bytes, size);
  const int error = errno;
  if (written < 0 && error == EPIPE) {
    const timespec at_once{0, 0};
    while (sigtimedwait(&broken_pipe, nullptr, &at_once) < 0 &&
           errno == EINTR) {
    }
  }
  (void)pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = error;
  return written;
}

using Clock = std::chrono::steady_clock;

// What is left of the time until `deadline`, for poll: at least 1 ms until
// it has passed, then 0.
int milliseconds_until(Clock::time_point deadline) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(
      std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, INT_MAX));
}

// Feeds `input` to the child's standard input while reading its standard
// output and error, until it has closed both (true) or `deadline` has
// passed (false): gnuplot may write before it has read everything.
bool exchange(Pipe& in, Pipe& out, Pipe& err, std::string_view input,
              Clock::time_point deadline, std::vector<unsigned char>& output,
              std::string& errors) {
  (void)fcntl(in.end(1), F_SETFL, O_NONBLOCK);
  std::size_t written = 0;
  if (input.empty()) {
    in.close_end(1);
  }
  unsigned char block[65536];
  while (out.end(0) >= 0 || err.end(0) >= 0) {
    pollfd fds[3] = {{in.end(1), POLLOUT, 0},
                     {out.end(0), POLLIN, 0},
                     {err.end(0), POLLIN, 0}};
    const int wait = milliseconds_until(deadline);
    if (wait == 0) {
      return false;
    }
    const int ready = poll(fds, 3, wait);
    if (ready < 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    if (fds[0].revents != 0) {
      const ssize_t size = write_to_child(in.end(1), input.data() + written,
                                          input.size() - written);
      if (size > 0) {
        written += static_cast<std::size_t>(size);
      }
      // A reader that has gone (EPIPE) will say why on its standard error.
      if ((size < 0 && errno != EAGAIN && errno != EINTR) ||
          written == input.size()) {
        in.close_end(1);
      }
    }
    for (int which = 1; which <= 2; ++which) {
      if (fds[which].revents == 0) {
        continue;
      }
      Pipe& pipe = which == 1 ? out : err;
      const ssize_t size = read(pipe.end(0), block, sizeof block);
      if (size > 0) {
        if (which == 1) {
          output.insert(output.end(), block, block + size);
        } else if (errors.size() < 4096) {
          errors.append(reinterpret_cast<const char*>(block),
                        static_cast<std::size_t>(size));
        }
      } else if (size == 0 || errno != EINTR) {
        pipe.close_end(0);
      }
    }
  }
  in.close_end(1);
  return true;
}

// Waits for `child` to end until `deadline`; false when it has not.
bool wait_until(pid_t child, Clock::time_point deadline, int& status) {
  for (;;) {
    const pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child || (ended < 0 && errno != EINTR)) {
      return true;
    }
    if (milliseconds_until(deadline) == 0) {
      return false;
    }
    // Having closed its output, gnuplot is about to exit.
    (void)poll(nullptr, 0, 5);
  }
}

// gnuplot's first line of complaint, without its blanks and pointers.
std::string first_complaint(const std::string& errors) {
  std::size_t start = 0;
  while (start < errors.size()) {
    std::size_t end = errors.find('\n', start);
    if (end == std::string::npos) {
      end = errors.size();
    }
    std::string line = errors.substr(start, end - start);
    const std::size_t text = line.find_first_not_of(" \t^");
    if (text != std::string::npos) {
      return line.substr(text);
    }
    start = end + 1;
  }
  return "no message";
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
  script += "set title " + quoted(frame.title) + " noenhanced\n";
  script +=
      "set xlabel \"distinct values D (the reference)\" noenhanced\n"
      "set ylabel \"estimate ÷ reference\" noenhanced\n"
      "set logscale xy 2\n"
      "set format x \"2^{%L}\"\n"
      "set format y \"%g\"\n"
      "set grid xtics ytics lc rgb \"#dddddd\"\n"
      "set key outside right center noenhanced spacing 1.3\n"
      "set style fill transparent solid 0.15 noborder\n";
  append_format(script, "set xrange [0.8:%.17g]\n", frame.max_distinct * 1.25);
  append_format(script, "set yrange [0.8:%.17g]\n", frame.max_ratio * 1.25);
  // Several shapes meet at the cap; say why they lie on one line.
  append_format(script,
                "set label 1 \"no estimate exceeds the count: %.17g values "
                "per distinct value\" at graph 0.98, first %.17g right "
                "offset 0,0.9 noenhanced\n",
                frame.max_ratio, frame.max_ratio);
  for (std::size_t i = 0; i < series.size(); ++i) {
    append_format(script, "$shape%zu << EOD\n", i);
    for (const PlotPoint& point : series[i].points) {
      append_format(script, "%.17g %.17g %.17g %.17g\n", point.distinct,
                    point.median, point.p5, point.p95);
    }
    script += "EOD\n";
  }
  script += "plot ";
  for (std::size_t i = 0; i < series.size(); ++i) {
    const char* colour = colours[i % colour_count];
    if (i > 0) {
      script += ", \\\n     ";
    }
    append_format(script,
                  "$shape%zu using 1:3:4 with filledcurves lc rgb \"%s\" "
                  "notitle, \\\n     ",
                  i, colour);
    append_format(script,
                  "$shape%zu using 1:2 with linespoints lw 2 dt %zu pt %zu "
                  "ps 0.9 lc rgb \"%s\" title ",
                  i, i % 5 + 1, 2 * i + 4, colour);
    script += quoted(series[i].name);
  }
  script += "\n";
  return script;
}

Problem run_gnuplot(const std::string& script,
                    std::vector<unsigned char>& picture,
                    std::chrono::milliseconds bound) {
  const Clock::time_point deadline = Clock::now() + bound;
  Pipe in;
  Pipe out;
  Pipe err;
  if (!in.ok() || !out.ok() || !err.ok()) {
    return Problem(std::string("cannot make a pipe for gnuplot: ") +
                   std::strerror(errno));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.end(0), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out.end(1), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.end(1), STDERR_FILENO);
  char program[] = "gnuplot";
  char* arguments[] = {program, nullptr};
  pid_t child = 0;
  const int spawn_error =
      posix_spawnp(&child, program, &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawn_error != 0) {
    std::string problem =
        std::string("cannot run gnuplot: ") + std::strerror(spawn_error);
    if (spawn_error == ENOENT) {
      problem += "; install the package gnuplot-nox";
    }
    return Problem(problem);
  }
  in.close_end(0);
  out.close_end(1);
  err.close_end(1);

  std::string errors;
  int status = 0;
  if (!exchange(in, out, err, script, deadline, picture, errors) ||
      !wait_until(child, deadline, status)) {
    (void)kill(child, SIGKILL);
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    char seconds[32];
    (void)std::snprintf(seconds, sizeof seconds, "%g",
                        std::chrono::duration<double>(bound).count());
    return Problem(std::string("gnuplot had not finished after ") + seconds +
                   " s, far longer than a plot takes; it was stopped");
  }
  if (WIFSIGNALED(status)) {
    return Problem("gnuplot was killed by signal " +
                   std::to_string(WTERMSIG(status)));
  }
  if (WEXITSTATUS(status) != 0) {
    return Problem("gnuplot failed with exit status " +
                   std::to_string(WEXITSTATUS(status)) + ": " +
                   first_complaint(errors));
  }
  if (picture.empty()) {
    return Problem("gnuplot drew nothing: " + first_complaint(errors));
  }
  return {};
}
