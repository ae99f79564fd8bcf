// Team: every part runs once a job on whatever threads it has, a part's
// error reaches the caller, and what cannot be had falls to the caller.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "toolkit/side_thread.h"
#include "toolkit/team.h"

#ifdef __linux__
#include <sched.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#endif

namespace {

struct Shape {
  unsigned size;
  unsigned parts;
};

class TeamRuns : public testing::TestWithParam<Shape> {};

// Every job runs each part exactly once and is over when run() returns,
// whether the team's threads are woken straight after the last job (jobs
// back to back) or have long been asleep; with fewer parts than threads,
// as many as threads, and many more.
TEST_P(TeamRuns, EveryPartOnceAJob) {
  const Shape shape = GetParam();
  Team team(shape.size);
  constexpr std::size_t apart = 16;  // a cache line apart
  std::vector<std::atomic<unsigned>> runs(std::size_t{shape.parts} * apart);
  for (unsigned job = 1; job <= 300; ++job) {
    team.run(shape.parts, [&](unsigned part) {
      if (job % 100 == 0 && part == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      ++runs[part * apart];
    });
    for (unsigned part = 0; part < shape.parts; ++part) {
      ASSERT_EQ(runs[part * apart], job) << "part " << part;
    }
    if (job % 100 == 50) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, TeamRuns,
                         testing::Values(Shape{4, 4}, Shape{4, 1}, Shape{4, 3},
                                         Shape{4, 37}, Shape{1, 5},
                                         Shape{3, 0}),
                         [](const testing::TestParamInfo<Shape>& row) {
                           return "size" + std::to_string(row.param.size) +
                                  "_parts" + std::to_string(row.param.parts);
                         });

// A part that throws makes run() throw the same once every other part is
// done with what the caller is about to unwind; the team runs the next job
// as before. Out of memory, a part is first run again on the caller's
// thread, and only what it throws there reaches the caller.
TEST(Team, ThrowsWhatAPartThrewOnceAllAreDone) {
  enum class Throws { runtime_error, bad_alloc_always };
  for (const Throws throws :
       {Throws::runtime_error, Throws::bad_alloc_always}) {
    for (const unsigned thrower : {0U, 2U}) {
      SCOPED_TRACE(thrower);
      constexpr unsigned parts = 4;
      Team team(parts);
      std::vector<std::atomic<bool>> done(parts);
      bool all_done_when_thrown = false;
      try {
        team.run(parts, [&](unsigned part) {
          if (part == thrower) {
            if (throws == Throws::runtime_error) {
              throw std::runtime_error("part");
            }
            throw std::bad_alloc();
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          done[part] = true;
        });
      } catch (const std::exception&) {
        all_done_when_thrown = true;
        for (unsigned part = 0; part < parts; ++part) {
          all_done_when_thrown =
              all_done_when_thrown && (part == thrower || done[part]);
        }
      }
      EXPECT_TRUE(all_done_when_thrown);
      std::atomic<unsigned> ran = 0;
      team.run(parts, [&](unsigned) { ++ran; });
      EXPECT_EQ(ran, parts);
    }
  }
}

// Parts that lack memory on the team's threads (whichever they are) are
// run again on the caller's thread once the others are done, and there
// they succeed: run() returns as if nothing had happened.
TEST(Team, RunsAPartShortOfMemoryAgainOnTheCaller) {
  constexpr unsigned parts = 64;
  Team team(4);
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<std::atomic<unsigned>> tries(parts);
  std::vector<std::atomic<bool>> finished(parts);
  std::vector<std::thread::id> finished_on(parts);
  team.run(parts, [&](unsigned part) {
    if (++tries[part] == 1 && part % 3 == 0 &&
        std::this_thread::get_id() != caller) {
      throw std::bad_alloc();
    }
    // Long enough that the team's threads wake and take parts too.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    finished_on[part] = std::this_thread::get_id();
    finished[part] = true;
  });
  unsigned run_again = 0;
  for (unsigned part = 0; part < parts; ++part) {
    ASSERT_TRUE(finished[part]) << part;
    if (tries[part] > 1) {
      ++run_again;
      EXPECT_EQ(finished_on[part], caller) << part;
    }
  }
  EXPECT_GT(run_again, 0U);
}

// Jobs run from two threads at once take turns, each part of each once; a
// job run from within a part runs there, on that thread, without waiting
// for the turn its own job holds.
TEST(Team, JobsFromSeveralThreadsTakeTurns) {
  Team team(4);
  constexpr unsigned jobs = 200;
  constexpr unsigned parts = 8;
  auto many_jobs = [&team](std::atomic<unsigned>& ran) {
    for (unsigned job = 0; job < jobs; ++job) {
      team.run(parts, [&](unsigned part) {
        if (part == 0 && job % 50 == 0) {
          team.run(3, [&](unsigned) { ++ran; });
        }
        ++ran;
      });
    }
  };
  std::atomic<unsigned> here = 0;
  std::atomic<unsigned> there = 0;
  {
    SideThread other;
    ASSERT_TRUE(other.start([&] { many_jobs(there); }));
    many_jobs(here);
  }
  const unsigned each = jobs * parts + jobs / 50 * 3;
  EXPECT_EQ(here, each);
  EXPECT_EQ(there, each);
}

#ifdef __linux__
// The address space this process has mapped, in bytes, or 0.
std::uint64_t mapped_bytes() {
  std::FILE* const status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) {
    return 0;
  }
  char line[256];
  unsigned long long kib = 0;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "VmSize: %llu kB", &kib) == 1) {
      break;
    }
  }
  (void)std::fclose(status);
  return kib * 1024;
}

// Under a limit with room for a little heap and none for a thread's stack,
// starts a team and runs a job; exits 0 when it started no thread and the
// caller's thread ran every part.
[[noreturn]] void run_without_room_for_threads(std::uint64_t mapped) {
  const std::uint64_t room = mapped + Team::stack_bytes / 2;
  const rlimit limit{room, room};
  if (setrlimit(RLIMIT_AS, &limit) != 0) {
    std::_Exit(2);
  }
  std::vector<std::thread::id> ran_on(6);
  Team team(4);
  team.run(6,
           [&](unsigned part) { ran_on[part] = std::this_thread::get_id(); });
  bool all_here = team.threads() == 1;
  for (const std::thread::id id : ran_on) {
    all_here = all_here && id == std::this_thread::get_id();
  }
  std::_Exit(all_here ? 0 : 1);
}

// A thread the system will not start leaves its parts to the caller.
TEST(Team, AThreadThatCannotStartLeavesItsPartsToTheCaller) {
#ifdef RANGE_ESTIMATE_UNDER_EMULATOR
  GTEST_SKIP() << "an address-space limit would bind the emulator";
#endif
  const std::uint64_t mapped = mapped_bytes();
  if (mapped == 0) {
    GTEST_SKIP() << "no /proc/self/status";
  }
  EXPECT_EXIT(run_without_room_for_threads(mapped), testing::ExitedWithCode(0),
              "");
}
#endif

// prepare() readies the caller's thread first, then one more at a time
// until one cannot get its memory; when the caller's cannot, the team's
// threads are given back before it tries again. A job run on the threads
// it readied runs each part once, on those threads only.
struct PrepareCase {
  const char* name;
  unsigned size;
  unsigned most;
  unsigned short_from;      // the first thread with no memory (or ~0U)
  unsigned caller_tries;    // tries the caller's thread needs (0: never)
  unsigned threads;         // ready afterwards
  bool caller_alone_tried;  // the retry ran with no other thread started
};

constexpr unsigned never = ~0U;
constexpr PrepareCase prepare_cases[] = {
    {"every_thread", 4, never, never, 1, 4, false},
    {"at_most_two", 4, 2, never, 1, 2, false},
    {"third_short", 4, never, 2, 1, 2, false},
    {"caller_short_then_fits", 4, never, never, 2, 4, true},
    {"caller_short_then_alone", 4, never, 1, 2, 1, true},
    {"caller_never_fits", 4, never, never, 0, 0, true},
    {"team_of_one", 1, never, never, 1, 1, false},
};

TEST(Team, PreparesTheThreadsThatGetTheirMemory) {
  for (const PrepareCase& row : prepare_cases) {
    SCOPED_TRACE(row.name);
    Team team(row.size);
    unsigned caller_tries = 0;
    bool alone_when_tried_again = false;
    unsigned threads = 99;
    const Problem problem = team.prepare(
        row.most,
        [&](unsigned thread) {
          if (thread == 0) {
            ++caller_tries;
            alone_when_tried_again = caller_tries == 2 && team.threads() == 1;
            if (row.caller_tries == 0 || caller_tries < row.caller_tries) {
              return Problem("short");
            }
          }
          return Problem(thread >= row.short_from && thread != 0 ? "short"
                                                                 : "");
        },
        threads);
    EXPECT_EQ(static_cast<bool>(problem), row.caller_tries == 0);
    EXPECT_EQ(threads, row.threads);
    EXPECT_EQ(alone_when_tried_again, row.caller_alone_tried);
    if (threads == 0) {
      continue;
    }
    EXPECT_EQ(team.threads(), threads) << "threads left unready are given back";
    constexpr unsigned parts = 40;
    std::vector<std::atomic<unsigned>> runs(parts);
    std::atomic<bool> only_ready = true;
    team.run(
        parts,
        [&](unsigned part, unsigned thread) {
          only_ready = only_ready && thread < threads;
          std::this_thread::sleep_for(std::chrono::microseconds(200));
          ++runs[part];
        },
        threads);
    EXPECT_TRUE(only_ready);
    for (unsigned part = 0; part < parts; ++part) {
      EXPECT_EQ(runs[part], 1U) << part;
    }
  }
}

// From within a part, prepare() readies the calling thread alone and
// leaves the team's threads, busy with the job, as they are.
TEST(Team, PreparesOnlyTheCallerWithinAPart) {
  Team team(4);
  std::atomic<unsigned> most_ready = 0;
  team.run(4, [&](unsigned) {
    unsigned threads = 0;
    const Problem problem = team.prepare(
        4, [](unsigned) { return Problem(); }, threads);
    most_ready = std::max(most_ready.load(), problem ? 99U : threads);
  });
  EXPECT_EQ(most_ready, 1U);
}

#ifdef __linux__
// Under an affinity mask of fewer CPUs than the machine's (as taskset sets
// it), a team of the default size starts a thread for each CPU of the
// mask, the caller's included, and no more.
TEST(Team, IsSizedByTheCpusItMayRunOn) {
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  if (CPU_COUNT(&all) < 2) {
    GTEST_SKIP() << "one CPU: no smaller mask to run under";
  }
  for (const int wanted : {1, 2, CPU_COUNT(&all) - 1}) {
    cpu_set_t some;
    CPU_ZERO(&some);
    int count = 0;
    for (std::size_t cpu = 0; cpu < std::size_t{CPU_SETSIZE} && count < wanted;
         ++cpu) {
      if (CPU_ISSET(cpu, &all)) {
        CPU_SET(cpu, &some);
        ++count;
      }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
    const unsigned size = Team::default_size();
    const Team team(size);
    const unsigned threads = team.threads();
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(size, static_cast<unsigned>(wanted));
    EXPECT_EQ(threads, static_cast<unsigned>(wanted));
  }
}
#endif

}  // namespace
