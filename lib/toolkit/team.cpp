// Team: its threads, how they take turns and parts, and its size.
#include "team.h"

#include <algorithm>
#include <new>

#include "tool_platform.h"

namespace {

// The team whose job this thread is running a part of, if any: a job
// started from within one runs on this thread alone instead of waiting for
// its own team's turn.
thread_local const Team* running_here = nullptr;

}  // namespace

unsigned Team::default_size() { return tool_platform::usable_cpus(); }

Team& Team::shared() {
  static Team team(default_size());
  return team;
}

Team::Team(unsigned size) : size_(std::max(size, 1U)) {
  try {
    short_of_memory_.assign(size_, no_part);
    wakes_ = std::make_unique<Wake[]>(size_ - 1);
    helpers_.reserve(size_ - 1);
  } catch (const std::bad_alloc&) {
    short_of_memory_.clear();
    return;  // no helpers: this thread takes every part
  }
  for (unsigned thread = 1; thread < size_; ++thread) {
    try {
      helpers_.emplace_back([this, thread] { help(thread); });
    } catch (const std::exception&) {
      break;  // fewer helpers: the threads there are take their parts
    }
  }
}

Team::~Team() {
  for (std::size_t helper = 0; helper < helpers_.size(); ++helper) {
    Wake& wake = wakes_[helper];
    {
      const std::lock_guard lock(wake.mutex);
      wake.stopping = true;
    }
    wake.changed.notify_one();
  }
  for (std::thread& helper : helpers_) {
    helper.join();
  }
}

void Team::run_parts(unsigned parts, const void* job, Call call,
                     unsigned most_threads) {
  if (parts == 0) {
    return;
  }
  if (running_here == this || helpers_.empty() || most_threads <= 1) {
    for (unsigned part = 0; part < parts; ++part) {
      call(job, part);
    }
    return;
  }
  const std::lock_guard turn(turn_);
  // Helpers beyond the parts would only wake to find nothing left.
  const unsigned wanted = std::min(
      {static_cast<unsigned>(helpers_.size()), parts - 1, most_threads - 1});
  job_ = job;
  call_ = call;
  parts_ = parts;
  next_part_.store(0, std::memory_order_relaxed);
  std::fill(short_of_memory_.begin(), short_of_memory_.end(), no_part);
  ++generation_;
  {
    const std::lock_guard lock(done_mutex_);
    running_ = wanted;
  }
  for (unsigned helper = 0; helper < wanted; ++helper) {
    Wake& wake = wakes_[helper];
    {
      const std::lock_guard lock(wake.mutex);
      wake.job = generation_;
    }
    wake.changed.notify_one();
  }
  const Team* const outer = running_here;
  running_here = this;
  take_parts(0);
  running_here = outer;
  std::exception_ptr error;
  {
    std::unique_lock lock(done_mutex_);
    done_.wait(lock, [this] { return running_ == 0; });
    error.swap(error_);
  }
  if (error) {
    std::rethrow_exception(error);
  }
  // Short of memory: the parts that lacked it and those left, here alone.
  running_here = this;
  struct Restore {
    const Team* outer;
    ~Restore() { running_here = outer; }
  } restore{outer};
  for (const unsigned part : short_of_memory_) {
    if (part != no_part) {
      call(job, part);
    }
  }
  for (unsigned part = next_part_.fetch_add(1, std::memory_order_relaxed);
       part < parts;
       part = next_part_.fetch_add(1, std::memory_order_relaxed)) {
    call(job, part);
  }
}

void Team::help(unsigned thread) {
  running_here = this;
  Wake& wake = wakes_[thread - 1];
  std::uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock lock(wake.mutex);
      wake.changed.wait(lock,
                        [&] { return wake.stopping || wake.job != seen; });
      if (wake.stopping) {
        return;
      }
      seen = wake.job;
    }
    take_parts(thread);
    bool last = false;
    {
      const std::lock_guard lock(done_mutex_);
      last = --running_ == 0;
    }
    if (last) {
      done_.notify_one();
    }
  }
}

void Team::take_parts(unsigned thread) {
  // The job's fields were written before this thread was woken for it.
  for (unsigned part = next_part_.fetch_add(1, std::memory_order_relaxed);
       part < parts_;
       part = next_part_.fetch_add(1, std::memory_order_relaxed)) {
    try {
      call_(job_, part);
    } catch (const std::bad_alloc&) {
      short_of_memory_[thread] = part;
      return;
    } catch (...) {
      keep(std::current_exception());
    }
  }
}

void Team::keep(std::exception_ptr error) {
  const std::lock_guard lock(done_mutex_);
  if (!error_) {
    error_ = std::move(error);
  }
}
