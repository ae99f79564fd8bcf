// Progress: a line on standard error that shows how far the work is.
#include "toolkit/progress.h"

#include <cstdio>

namespace {
// Draws a bar that overwrites itself through a leading carriage return. update() redraws only once
// the interval since the last drawing has passed, counted at first from construction, so a job
// shorter than that shows nothing before finish(). A total of zero disables the bar, which keeps
// draw() from dividing by zero.
constexpr auto redraw_interval = std::chrono::milliseconds(200);
constexpr int bar_width = 30;
}  // namespace

Progress::Progress(std::uint64_t total_bytes, bool enabled)
    : total_(total_bytes),
      enabled_(enabled && total_bytes > 0),
      start_(std::chrono::steady_clock::now()),
      last_draw_(start_) {}

void Progress::update(std::uint64_t done_bytes) {
  if (!enabled_) {
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (now - last_draw_ >= redraw_interval) {
    last_draw_ = now;
    draw(done_bytes);
  }
}

void Progress::draw(std::uint64_t done_bytes) {
  drawn_ = true;
  const double fraction =
      static_cast<double>(done_bytes) / static_cast<double>(total_);
  // Half done gives 15: the precision prints 15 equals signs and the width pads to 30, so that
  // string must hold bar_width of them.
  const int filled = static_cast<int>(fraction * bar_width);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_)
          .count();
  const double mib = static_cast<double>(done_bytes) / (1024.0 * 1024.0);
  std::fprintf(
      stderr, "\r[%-*.*s] %3d%% %.0f MiB %.0f MiB/s ", bar_width, filled,
      "==============================", static_cast<int>(fraction * 100), mib,
      seconds > 0 ? mib / seconds : 0.0);
}

void Progress::finish(bool completed) {
  if (enabled_) {
    if (completed) {
      draw(total_);
    }
    if (drawn_) {
      std::fputc('\n', stderr);
    }
  }
}
