// ReadAhead: an input read a block ahead, on a side thread.
#pragma once

#include <condition_variable>
#include <mutex>
#include <span>

#include "src/platform.h"
#include "toolkit/side_thread.h"

// Reads the next block of an input, standard input unless told otherwise,
// while the caller works on the one before. Without a thread to be had, each
// block is read in its turn.
class ReadAhead {
 public:
  ReadAhead() : source_(standard_input_) {}
  explicit ReadAhead(ByteSource& source) : source_(source) {}
  ~ReadAhead() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    reader_.join();
  }
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Starts reading into `into`, which the caller leaves alone until take().
  void start(std::span<unsigned char> into) {
    if (!reader_.started()) {
      refused_ = refused_ || !reader_.start([this] { work(); });
      if (refused_) {
        return;
      }
    }
    {
      const std::lock_guard lock(mutex_);
      asked_ = into;
      asking_ = true;
    }
    changed_.notify_all();
  }

  // What the read that start() began gave; or, when it could not begin,
  // what reading into `into` now gives.
  ReadResult take(std::span<unsigned char> into) {
    if (!reader_.started()) {
      return source_.read(into);
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !asking_; });
    return result_;
  }

 private:
  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stopping_ || asking_; });
      if (stopping_) {
        return;
      }
      const std::span<unsigned char> into = asked_;
      lock.unlock();
      const ReadResult result = source_.read(into);
      lock.lock();
      result_ = result;
      asking_ = false;
      changed_.notify_all();
    }
  }

  estimate_platform::StandardInput standard_input_;
  ByteSource& source_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::span<unsigned char> asked_;
  bool asking_ = false;  // a read asked for and not yet done
  bool stopping_ = false;
  bool refused_ = false;  // no thread to be had: read in turn from then on
  ReadResult result_{};
  SideThread reader_;  // last: joined before the rest goes
};
