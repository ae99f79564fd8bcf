// Team: every part runs once a job, and a part's exception reaches the caller.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <new>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "team.h"

namespace {

// Every job runs each part exactly once and is over when run() returns,
// whether the team's threads are still watching for work (jobs back to
// back) or have gone to sleep (a pause longer than they watch).
TEST(Team, RunsEveryPartOnceAJob) {
  constexpr unsigned parts = 4;
  Team team(parts);
  constexpr std::size_t apart = 64;  // a cache line apart
  std::vector<unsigned> runs(parts * apart);
  for (unsigned job = 1; job <= 300; ++job) {
    team.run([&](unsigned part) {
      if (job % 100 == 0 && part == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      ++runs[part * apart];
    });
    for (unsigned part = 0; part < parts; ++part) {
      ASSERT_EQ(runs[part * apart], job) << "part " << part;
    }
    if (job % 100 == 50) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
}

// A part that throws (out of memory) makes run() throw the same once
// every other part is done with what the caller is about to unwind; the
// team runs the next job as before.
TEST(Team, ThrowsWhatAPartThrewOnceAllAreDone) {
  for (const unsigned thrower : {0U, 2U}) {
    SCOPED_TRACE(thrower);
    constexpr unsigned parts = 4;
    Team team(parts);
    std::vector<std::atomic<bool>> done(parts);
    bool all_done_when_thrown = false;
    try {
      team.run([&](unsigned part) {
        if (part == thrower) {
          throw std::bad_alloc();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        done[part] = true;
      });
    } catch (const std::bad_alloc&) {
      all_done_when_thrown = true;
      for (unsigned part = 0; part < parts; ++part) {
        all_done_when_thrown =
            all_done_when_thrown && (part == thrower || done[part]);
      }
    }
    EXPECT_TRUE(all_done_when_thrown);
    std::atomic<unsigned> ran = 0;
    team.run([&](unsigned) { ++ran; });
    EXPECT_EQ(ran, parts);
  }
}

}  // namespace
