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
#include <type_traits>

#include "problem/problem.h"
#include "toolkit/tool_platform.h"

// A team of threads that run one job at a time, a job being a number of
// parts handed out one at a time, each to whichever thread is free: for
// work split into pieces, many times over, without starting threads each
// time. Between jobs the threads sleep on condition variables; nothing
// watches for work. Its threads run on small stacks, and the team gives
// them back when the memory a job's threads need cannot be had otherwise,
// starting them again for a later job: under any memory limit a job runs on
// as many threads as fit, the caller's at the least.
class Team {
 public:
  // The CPUs this process may run on (as `nproc` counts them), at least 1:
  // the size of every team a tool starts unless told otherwise (--jobs).
  static unsigned default_size();

  // The team the tools share, of default_size(), made at the first call:
  // one set of threads whichever libraries run jobs on it.
  static Team& shared();

  // The stack of each of a team's threads, and of a SideThread's: the
  // deepest part any tool runs touched 12 KiB of it (the pages of each
  // stack in memory at its join, every u32stream subcommand and
  // range-characterize on streams of up to 30,000,000 values), so room
  // many times over, for sanitizer builds' larger frames too.
  static constexpr std::size_t stack_bytes = std::size_t{256} << 10;

  // Runs jobs on up to `size` threads, the caller's one of them. A thread
  // the system will not start (out of memory or of threads) leaves its
  // parts to the others, the caller's thread at the least: slower, never
  // wrong.
  explicit Team(unsigned size);
  ~Team();

  Team(const Team&) = delete;
  Team& operator=(const Team&) = delete;

  // The most threads a job runs on, the caller's included.
  [[nodiscard]] unsigned size() const { return size_; }
  // The threads started and the caller's: at most size().
  [[nodiscard]] unsigned threads() const {
    return started_.load(std::memory_order_relaxed) + 1;
  }

  // Gets up to `most_threads` threads ready for the jobs that follow,
  // thread 0 (the caller's) first: prepare(thread) takes the memory that
  // thread's parts need and returns a Problem when it cannot be had.
  // Preparing stops at the first thread that cannot, or will not start;
  // when even the caller's cannot, the team gives back its threads and
  // their stacks and the caller's tries once more. `threads` becomes how
  // many are ready, the most_threads to give run(); the Problem returned is
  // the caller's thread's, when not even it got its memory. Within a part
  // of this team's, only the calling thread is prepared.
  template <typename Prepare>
  Problem prepare(unsigned most_threads, const Prepare& prepare,
                  unsigned& threads) {
    threads = 0;
    if (running_here() == this) {
      Problem problem = prepare(0U);
      threads = problem ? 0 : 1;
      return problem;
    }
    const std::lock_guard turn(turn_);
    Problem problem = prepare(0U);
    if (problem && started_.load(std::memory_order_relaxed) > 0) {
      keep_started(0);
      problem = prepare(0U);
    }
    if (problem) {
      return problem;
    }
    threads = 1;
    const unsigned most = most_threads < size_ ? most_threads : size_;
    while (threads < most && start(threads) && !prepare(threads)) {
      ++threads;
    }
    // A thread started for memory it could not get gives its stack back.
    keep_started(threads - 1);
    return {};
  }

  // Runs job(part) for every part in [0, parts), or job(part, thread) with
  // the thread (0 = the caller's, below most_threads) that runs it, the
  // calling thread taking parts too; returns when all are done. A part
  // that throws std::bad_alloc is run again from its start on the calling
  // thread once the others are done and have given back their memory, and
  // that thread alone runs the parts left: a part that may throw it must
  // be safe to run again. What a part throws otherwise, or again, is
  // thrown here once every part has finished, so that no part is still at
  // work on what the caller unwinds. Jobs from several threads take turns;
  // a job started from within a part of this team runs all its parts on
  // that thread. Allocates nothing. At most `most_threads` threads take
  // part: those prepare() made ready, or where more are measured to cost
  // more CPU time than they save.
  template <typename Job>
  void run(unsigned parts, const Job& job, unsigned most_threads = ~0U) {
    run_parts(
        parts, &job,
        [](const void* any, unsigned part, unsigned thread) {
          const Job& call = *static_cast<const Job*>(any);
          if constexpr (std::is_invocable_v<const Job&, unsigned, unsigned>) {
            call(part, thread);
          } else {
            (void)thread;
            call(part);
          }
        },
        most_threads);
  }

 private:
  using Call = void (*)(const void*, unsigned, unsigned);
  static const Team* running_here();

  void run_parts(unsigned parts, const void* job, Call call,
                 unsigned most_threads);
  // Each part on this thread, in order.
  static void run_alone(unsigned parts, const void* job, Call call);
  // Hands the job out and wakes `helpers` helpers for it.
  void begin(unsigned parts, const void* job, Call call, unsigned helpers);
  // Waits for the woken helpers; throws what a part threw.
  void wait_for_helpers();
  // The parts that lacked memory on the helpers, and those left, here.
  void finish_short_of_memory();
  void help(unsigned thread);
  // Takes parts of the job under way until none are left or one lacks
  // memory; `thread` is the caller's 0, a helper's from 1.
  void take_parts(unsigned thread);
  void keep(std::exception_ptr error);

  // Starts helpers until `count` are running; whether they are.
  bool start(unsigned count);
  // Stops and joins the helpers past the first `count`, freeing their
  // stacks.
  void keep_started(unsigned count);

  // A helper: its thread, and where it sleeps between jobs, a condition
  // variable of its own, so that a job wakes just the helpers it wants,
  // always the same ones first, each with no other waiter beside it.
  struct alignas(64) Helper {
    Team* team = nullptr;
    unsigned thread = 0;  // its number in a job, from 1
    tool_platform::Thread system;
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t job = 0;         // the last job it was woken for
    std::uint64_t started_at = 0;  // the last job before it started
    bool stopping = false;
  };

  unsigned size_;
  std::mutex turn_;  // held by the thread whose job is under way
  // Helpers 1 to started_ are running; only a thread holding turn_ starts
  // or stops one, from the end.
  std::atomic<unsigned> started_ = 0;
  // The job under way, written before its helpers are woken (under their
  // Helper's mutex), read by them after.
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
  std::unique_ptr<unsigned[]> short_of_memory_;
  std::unique_ptr<Helper[]> helpers_;  // size_ - 1 of them
};
