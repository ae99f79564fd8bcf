#pragma once

#include <barrier>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

// A fixed team of threads that run one job at a time, each on its own part:
// for work split into a few large pieces, many times over, without starting
// threads each time.
class Team {
 public:
  // The machine's cores, at most eight: past that the memory, not the
  // cores, sets the pace of the jobs here.
  static unsigned default_size() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : cores < 8 ? cores : 8;
  }

  explicit Team(unsigned size)
      : start_(static_cast<std::ptrdiff_t>(size)),
        finish_(static_cast<std::ptrdiff_t>(size)) {
    for (unsigned part = 1; part < size; ++part) {
      threads_.emplace_back([this, part] {
        for (;;) {
          start_.arrive_and_wait();
          if (stopping_) {
            return;
          }
          (*job_)(part);
          finish_.arrive_and_wait();
        }
      });
    }
  }

  ~Team() {
    stopping_ = true;
    start_.arrive_and_wait();
  }

  Team(const Team&) = delete;
  Team& operator=(const Team&) = delete;

  // Runs job(part) for every part at once, this thread taking part 0;
  // returns when all are done.
  void run(const std::function<void(unsigned)>& job) {
    job_ = &job;
    start_.arrive_and_wait();
    job(0);
    finish_.arrive_and_wait();
  }

 private:
  // The barriers order job_ and stopping_ and every part's writes.
  std::barrier<> start_;
  std::barrier<> finish_;
  const std::function<void(unsigned)>* job_ = nullptr;
  bool stopping_ = false;
  std::vector<std::jthread> threads_;  // last: joined before the rest goes
};
