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

unsigned Team::default_size() { return platform::usable_cpus(); }

Team& Team::shared() {
  static Team team(default_size());
  return team;
}

Team::Team(unsigned size) : size_(std::max(size, 1U)) {
  try {
    short_of_memory_.assign(size_, no_part);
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
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  job_started_.notify_all();
  for (std::thread& helper : helpers_) {
    helper.join();
  }
}

void Team::run_parts(unsigned parts, const void* job, Call call) {
  if (parts == 0) {
    return;
  }
  if (running_here == this || helpers_.empty()) {
    for (unsigned part = 0; part < parts; ++part) {
      call(job, part);
    }
    return;
  }
  const std::lock_guard turn(turn_);
  // Helpers beyond the parts would only wake to find nothing left.
  const unsigned wanted =
      std::min(static_cast<unsigned>(helpers_.size()), parts - 1);
  {
    const std::lock_guard lock(mutex_);
    job_ = job;
    call_ = call;
    parts_ = parts;
    next_part_.store(0, std::memory_order_relaxed);
    wanted_ = wanted;
    running_ = wanted;
    ++generation_;
    std::fill(short_of_memory_.begin(), short_of_memory_.end(), no_part);
  }
  // Every helper is woken, though fewer may be wanted: one notify_one per
  // helper wanted, among several waiting, lost a wakeup under Debian 12's
  // glibc now and then (the team's test hung); a broadcast does not.
  job_started_.notify_all();
  const Team* const outer = running_here;
  running_here = this;
  take_parts(0);
  running_here = outer;
  std::exception_ptr error;
  {
    std::unique_lock lock(mutex_);
    job_done_.wait(lock, [this] { return running_ == 0; });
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
  std::uint64_t seen = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    job_started_.wait(lock, [&] {
      return stopping_ || (generation_ != seen && wanted_ > 0);
    });
    if (stopping_) {
      return;
    }
    seen = generation_;
    --wanted_;
    lock.unlock();
    take_parts(thread);
    lock.lock();
    if (--running_ == 0) {
      job_done_.notify_all();
    }
  }
}

void Team::take_parts(unsigned thread) {
  // The job's fields were written under mutex_ before this thread took it.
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
  const std::lock_guard lock(mutex_);
  if (!error_) {
    error_ = std::move(error);
  }
}
