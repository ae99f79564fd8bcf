// SideThread: long-lived work on a thread of its own, beside the team's jobs.
#pragma once

#include <functional>
#include <new>
#include <utility>

#include "toolkit/team.h"
#include "toolkit/tool_platform.h"

// Work that runs alongside the caller for as long as it likes (reading
// ahead, counting while writing), on a thread of its own with a team
// thread's small stack; joined when the SideThread goes. Threads are
// started here or by a team only.
class SideThread {
 public:
  SideThread() = default;
  ~SideThread() { join(); }
  SideThread(const SideThread&) = delete;
  SideThread& operator=(const SideThread&) = delete;

  // Starts work() on a thread of its own and returns true; false, with
  // nothing started, when the system will not start a thread: the caller
  // then does the work in its own turn.
  template <typename Work>
  bool start(Work&& work) {
    if (started_) {
      return false;
    }
    try {
      work_ = std::forward<Work>(work);
    } catch (const std::bad_alloc&) {
      return false;
    }
    started_ = tool_platform::start_thread(
                   thread_, Team::stack_bytes,
                   [](void* self) { static_cast<SideThread*>(self)->work_(); },
                   this) == 0;
    return started_;
  }
  [[nodiscard]] bool started() const { return started_; }
  // Waits until the work has returned.
  void join() {
    if (started_) {
      tool_platform::join_thread(thread_);
      started_ = false;
    }
  }

 private:
  std::function<void()> work_;
  tool_platform::Thread thread_;
  bool started_ = false;
};
