// Progress: a line on standard error that shows how far the work is.
#pragma once

#include <chrono>
#include <cstdint>

// A one-line progress bar on standard error, redrawn at most a few times a
// second; shown only when standard error is a terminal and the job is big
// enough to wait for.
class Progress {
 public:
  Progress(std::uint64_t total_bytes, bool enabled);
  void update(std::uint64_t done_bytes);
  // Draws the bar full when the job completed, and ends its line if one
  // was drawn.
  void finish(bool completed);

 private:
  void draw(std::uint64_t done_bytes);

  std::uint64_t total_;
  bool enabled_;
  bool drawn_ = false;  // whether the bar's line needs ending
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_draw_;
};
