// Team: the threads every tool runs its work on, sized by the CPUs the
// process may run on, sleeping between jobs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// A fixed team of threads that run one job at a time, a job being a number
// of parts handed out one at a time, each to whichever thread is free: for
// work split into pieces, many times over, without starting threads each
// time. Between jobs the threads sleep on condition variables; nothing
// watches for work. Long-lived work beside the jobs (reading ahead,
// counting alongside) runs as a Task.
class Team {
 public:
  // The CPUs this process may run on (as `nproc` counts them), at least 1:
  // the size of every team a tool starts unless told otherwise (--jobs).
  static unsigned default_size();

  // The team the tools share, of default_size(), started at the first call:
  // one set of threads whichever libraries run jobs on it.
  static Team& shared();

  // `size` parts a job by default, run on up to `size` threads, the
  // caller's one of them. A thread the system will not start (out of
  // memory or of threads) leaves its parts to the others, the caller's
  // thread at the least: slower, never wrong.
  explicit Team(unsigned size);
  ~Team();

  Team(const Team&) = delete;
  Team& operator=(const Team&) = delete;

  // The parts of a job run(job) runs.
  [[nodiscard]] unsigned size() const { return size_; }
  // The threads that run parts, the caller's included: at most size().
  [[nodiscard]] unsigned threads() const {
    return static_cast<unsigned>(helpers_.size()) + 1;
  }

  // Runs job(part) for every part in [0, parts), the calling thread taking
  // parts too; returns when all are done. A part that throws std::bad_alloc
  // is run again from its start on the calling thread once the others are
  // done and have given back their memory, and that thread alone runs the
  // parts left: a part that may throw it must be safe to run again. What a
  // part throws otherwise, or again, is thrown here once every part has
  // finished, so that no part is still at work on what the caller unwinds.
  // Jobs from several threads take turns; a job started from within a part
  // of this team runs all its parts on that thread. Allocates nothing.
  // At most `most_threads` threads take part, where more are measured to
  // cost more CPU time than they save.
  template <typename Job>
  void run(unsigned parts, const Job& job, unsigned most_threads = ~0U) {
    run_parts(
        parts, &job,
        [](const void* any, unsigned part) {
          (*static_cast<const Job*>(any))(part);
        },
        most_threads);
  }
  template <typename Job>
  void run(const Job& job) {
    run(size_, job);
  }

  // Long-lived work on a thread of its own, beside the team's jobs; joined
  // when the task ends. Threads are started here or by a team only.
  class Task {
   public:
    Task() = default;
    ~Task() { join(); }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    // Starts work() on a thread of its own and returns true; false, with
    // nothing started, when the system will not start a thread: the caller
    // then does the work in its own turn.
    template <typename Work>
    bool start(Work&& work) {
      try {
        thread_ = std::thread(std::forward<Work>(work));
      } catch (const std::exception&) {
        return false;
      }
      return true;
    }
    [[nodiscard]] bool started() const { return thread_.joinable(); }
    // Waits until the work has returned.
    void join() {
      if (thread_.joinable()) {
        thread_.join();
      }
    }

   private:
    std::thread thread_;
  };

 private:
  using Call = void (*)(const void*, unsigned);
  void run_parts(unsigned parts, const void* job, Call call,
                 unsigned most_threads);
  void help(unsigned thread);
  // Takes parts of the job under way until none are left or one lacks
  // memory; `thread` is the caller's 0, a helper's from 1.
  void take_parts(unsigned thread);
  void keep(std::exception_ptr error);

  // Where a helper sleeps between jobs: a condition variable of its own,
  // so that a job wakes just the helpers it wants, always the same ones
  // first, each with no other waiter beside it.
  struct alignas(64) Wake {
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t job = 0;  // the last job it was woken for
    bool stopping = false;
  };

  unsigned size_;
  std::mutex turn_;  // held by the thread whose job is under way
  // The job under way, written before its helpers are woken (under their
  // Wake's mutex), read by them after.
  const void* job_ = nullptr;  // called through call_
  Call call_ = nullptr;
  unsigned parts_ = 0;
  std::uint64_t generation_ = 0;  // one more for each job
  std::atomic<unsigned> next_part_ = 0;
  // done_mutex_ guards running_, the helpers woken and not yet done, and
  // error_, the first part's error in this job.
  std::mutex done_mutex_;
  std::condition_variable done_;
  unsigned running_ = 0;
  std::exception_ptr error_;
  // The part that lacked memory on each thread in this job, or no_part.
  static constexpr unsigned no_part = ~0U;
  std::vector<unsigned> short_of_memory_;
  std::unique_ptr<Wake[]> wakes_;  // one a helper
  std::vector<std::thread> helpers_;
};
