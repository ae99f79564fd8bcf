// Team: the one team of threads every tool runs its parallel work on.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

// A fixed team of threads that run one job at a time, each on its own part:
// for work split into a few large pieces, many times over, without starting
// threads each time.
class Team {
 public:
  // The machine's cores, at most eight: past that the memory, not the
  // cores, sets the pace of the jobs here.
  static unsigned default_size() { return cores() < 8 ? cores() : 8; }
  // The machine's cores, at least 1.
  static unsigned cores() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : cores;
  }

  // A thread the system will not start (out of memory or of threads)
  // leaves its part to the caller's thread: slower, never wrong.
  explicit Team(unsigned size) : size_(size == 0 ? 1 : size) {
    threads_.reserve(size_ - 1);
    for (unsigned part = 1; part < size_; ++part) {
      try {
        start(part);
      } catch (const std::exception&) {
        break;
      }
    }
  }

  ~Team() {
    stopping_.store(true, std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
  }

  Team(const Team&) = delete;
  Team& operator=(const Team&) = delete;

  // Runs job(part) for every part at once, this thread taking part 0;
  // returns when all are done. What a part throws (std::bad_alloc) is
  // thrown here once every part has finished, so that no part is still
  // at work on what the caller unwinds. Allocates nothing itself.
  template <typename Job>
  void run(const Job& job) {
    job_ = &job;
    call_ = [](const void* any, unsigned part) {
      (*static_cast<const Job*>(any))(part);
    };
    const auto helpers = static_cast<unsigned>(threads_.size());
    running_.store(helpers, std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
    try {
      job(0);
      for (unsigned part = helpers + 1; part < size_; ++part) {
        job(part);
      }
    } catch (...) {
      keep(std::current_exception());
    }
    for (unsigned left = running_.load(std::memory_order_acquire); left != 0;
         left = running_.load(std::memory_order_acquire)) {
      await_change(running_, left);
    }
    if (error_) {
      std::exception_ptr error;
      error.swap(error_);
      std::rethrow_exception(error);
    }
  }

 private:
  void start(unsigned part) {
    threads_.emplace_back([this, part] {
      std::uint64_t seen = 0;
      for (;;) {
        seen = await_change(generation_, seen);
        if (stopping_.load(std::memory_order_relaxed)) {
          return;
        }
        try {
          call_(job_, part);
        } catch (...) {
          keep(std::current_exception());
        }
        if (running_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
          running_.notify_one();
        }
      }
    });
  }

  // The first of the parts' errors.
  void keep(std::exception_ptr error) {
    const std::lock_guard lock(error_mutex_);
    if (!error_) {
      error_ = std::move(error);
    }
  }

  // Waits until `value` is no longer `seen` and returns what it became.
  // Jobs follow each other within microseconds, while waking a sleeping
  // thread can take far longer, so it watches a while before sleeping.
  template <typename T>
  static T await_change(const std::atomic<T>& value, T seen) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::microseconds(200);
    for (unsigned spin = 1;; ++spin) {
      const T now = value.load(std::memory_order_acquire);
      if (now != seen) {
        return now;
      }
      if (spin % 64 == 0 && std::chrono::steady_clock::now() > deadline) {
        break;
      }
      std::this_thread::yield();
    }
    for (;;) {
      value.wait(seen, std::memory_order_acquire);
      const T now = value.load(std::memory_order_acquire);
      if (now != seen) {
        return now;
      }
    }
  }

  unsigned size_;
  // generation_ orders job_, call_ and stopping_ before each job's start;
  // running_ orders every part's writes before run() returns.
  std::atomic<std::uint64_t> generation_ = 0;
  std::atomic<unsigned> running_ = 0;
  std::atomic<bool> stopping_ = false;
  const void* job_ = nullptr;  // the job, called through call_
  void (*call_)(const void*, unsigned) = nullptr;
  std::mutex error_mutex_;
  std::exception_ptr error_;           // read by run() once every part is done
  std::vector<std::jthread> threads_;  // last: joined before the rest goes
};
