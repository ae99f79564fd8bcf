// Team: its threads, how they take turns and parts, and its size.
#include "toolkit/team.h"

#include <algorithm>
#include <new>

namespace {

// The team whose job this thread is running a part of, if any: a job
// started from within one runs on this thread alone instead of waiting for
// its own team's turn.
thread_local const Team* running_on = nullptr;

// Marks this thread as running a part of `team`'s until it goes.
class RunningHere {
 public:
  explicit RunningHere(const Team* team) : outer_(running_on) {
    running_on = team;
  }
  ~RunningHere() { running_on = outer_; }
  RunningHere(const RunningHere&) = delete;
  RunningHere& operator=(const RunningHere&) = delete;

 private:
  const Team* outer_;
};

}  // namespace

unsigned Team::default_size() { return tool_platform::usable_cpus(); }

Team& Team::shared() {
  static Team team(default_size());
  return team;
}

const Team* Team::running_here() { return running_on; }

Team::Team(unsigned size) : size_(std::max(size, 1U)) {
  try {
    short_of_memory_ = std::make_unique<unsigned[]>(size_);
    helpers_ = std::make_unique<Helper[]>(size_ - 1);
  } catch (const std::bad_alloc&) {
    short_of_memory_.reset();
    helpers_.reset();
    size_ = 1;  // no helpers: this thread takes every part
  }
  (void)start(size_ - 1);
}

Team::~Team() { keep_started(0); }

bool Team::start(unsigned count) {
  for (unsigned thread = started_.load(std::memory_order_relaxed) + 1;
       thread <= count; ++thread) {
    Helper& helper = helpers_[thread - 1];
    helper.team = this;
    helper.thread = thread;
    helper.job = generation_;
    helper.started_at = generation_;
    helper.stopping = false;
    const int error = tool_platform::start_thread(
        helper.system, stack_bytes,
        [](void* started) {
          const Helper& self = *static_cast<const Helper*>(started);
          self.team->help(self.thread);
        },
        &helper);
    if (error != 0) {
      return false;  // fewer helpers: the threads there are take the parts
    }
    started_.store(thread, std::memory_order_relaxed);
  }
  return true;
}

void Team::keep_started(unsigned count) {
  for (unsigned thread = started_.load(std::memory_order_relaxed);
       thread > count; --thread) {
    Helper& helper = helpers_[thread - 1];
    {
      const std::lock_guard lock(helper.mutex);
      helper.stopping = true;
    }
    helper.changed.notify_one();
    tool_platform::join_thread(helper.system);
    started_.store(thread - 1, std::memory_order_relaxed);
  }
}

void Team::run_parts(unsigned parts, const void* job, Call call,
                     unsigned most_threads) {
  if (parts == 0) {
    return;
  }
  if (running_here() == this || size_ == 1 || most_threads <= 1) {
    const RunningHere here(this);
    run_alone(parts, job, call);
    return;
  }
  const std::lock_guard turn(turn_);
  // Helpers beyond the parts would only wake to find nothing left.
  const unsigned wanted = std::min({size_ - 1, parts - 1, most_threads - 1});
  (void)start(wanted);
  begin(parts, job, call,
        std::min(wanted, started_.load(std::memory_order_relaxed)));
  {
    const RunningHere here(this);
    take_parts(0);
  }
  wait_for_helpers();
  finish_short_of_memory();
}

void Team::run_alone(unsigned parts, const void* job, Call call) {
  for (unsigned part = 0; part < parts; ++part) {
    call(job, part, 0);
  }
}

void Team::begin(unsigned parts, const void* job, Call call, unsigned helpers) {
  job_ = job;
  call_ = call;
  parts_ = parts;
  next_part_.store(0, std::memory_order_relaxed);
  std::fill_n(short_of_memory_.get(), size_, no_part);
  ++generation_;
  {
    const std::lock_guard lock(done_mutex_);
    running_ = helpers;
  }
  for (unsigned thread = 1; thread <= helpers; ++thread) {
    Helper& helper = helpers_[thread - 1];
    {
      const std::lock_guard lock(helper.mutex);
      helper.job = generation_;
    }
    helper.changed.notify_one();
  }
}

void Team::wait_for_helpers() {
  std::exception_ptr error;
  {
    std::unique_lock lock(done_mutex_);
    done_.wait(lock, [this] { return running_ == 0; });
    error.swap(error_);
  }
  if (error) {
    std::rethrow_exception(error);
  }
}

void Team::finish_short_of_memory() {
  const RunningHere here(this);
  for (unsigned thread = 0; thread < size_; ++thread) {
    if (short_of_memory_[thread] != no_part) {
      call_(job_, short_of_memory_[thread], 0);
    }
  }
  for (unsigned part = next_part_.fetch_add(1, std::memory_order_relaxed);
       part < parts_;
       part = next_part_.fetch_add(1, std::memory_order_relaxed)) {
    call_(job_, part, 0);
  }
}

void Team::help(unsigned thread) {
  const RunningHere here(this);
  Helper& helper = helpers_[thread - 1];
  // The jobs before it started are none of its.
  std::uint64_t seen = helper.started_at;
  for (;;) {
    {
      std::unique_lock lock(helper.mutex);
      helper.changed.wait(
          lock, [&] { return helper.stopping || helper.job != seen; });
      if (helper.stopping) {
        return;
      }
      seen = helper.job;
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
      call_(job_, part, thread);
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
