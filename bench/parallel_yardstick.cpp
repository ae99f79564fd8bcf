// The yardstick for the CPU-time targets: what the machine itself adds to
// a fixed job's CPU time for running it on every CPU rather than one.
// `parallel_yardstick compute` runs a fixed chain of arithmetic split
// evenly over one thread for each CPU the process may run on;
// `parallel_yardstick pages` has them write 256 MiB of fresh memory on huge
// pages, each its own stretch, as u32stream's held values are had, in
// rounds of a fresh mapping each, long enough for /usr/bin/time's 10 ms
// steps (about a third of a second of CPU on one);
// `parallel_yardstick read < FILE` has them read a regular file in the
// page cache through a fresh mapping of it, 1 MiB parts handed out in turn,
// three times over, as encode and info read their input. The same
// work whatever the number of threads, so its CPU time on every CPU over
// its CPU time on one is the machine's, not a program's: on a VM whose
// CPUs share cores, whose memory is shared with other guests or whose host
// backs memory on first touch, well above 1.
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "toolkit/system_pages.h"
#include "toolkit/tool_platform.h"

namespace {

constexpr std::uint64_t compute_rounds = std::uint64_t{1} << 28;
constexpr std::size_t page_bytes = std::size_t{256} << 20;
constexpr int page_rounds = 8;
constexpr std::size_t huge_page = std::size_t{2} << 20;
constexpr int read_rounds = 3;
constexpr std::size_t read_part = std::size_t{1} << 20;

// A multiply-add chain no compiler folds: each round waits on the last.
std::uint64_t compute(std::uint64_t rounds) {
  std::uint64_t x = rounds;
  for (std::uint64_t i = 0; i < rounds; ++i) {
    x = x * 6364136223846793005ULL + i;
    asm volatile("" : "+r"(x));
  }
  return x;
}

// Writes a byte in each 4 KiB of a stretch of fresh pages.
void touch(unsigned char* stretch, std::size_t bytes) {
  for (std::size_t at = 0; at < bytes; at += 4096) {
    stretch[at] = 1;
  }
}

// The sum of the 8-byte words of `bytes` bytes (a multiple of 8), each
// read once.
std::uint64_t sum_words(const unsigned char* from, std::size_t bytes) {
  std::uint64_t sum = 0;
  for (std::size_t at = 0; at < bytes; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, from + at, 8);
    sum += word;
  }
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  const bool pages = argc == 2 && std::strcmp(argv[1], "pages") == 0;
  const bool read = argc == 2 && std::strcmp(argv[1], "read") == 0;
  if (argc != 2 || (!pages && !read && std::strcmp(argv[1], "compute") != 0)) {
    std::fputs("usage: parallel_yardstick compute|pages|read < FILE\n", stderr);
    return 2;
  }
  const unsigned threads = tool_platform::usable_cpus();
  std::vector<std::uint64_t> results(threads);
  // Stretches of whole huge pages, so that no two threads fault one page.
  const std::size_t huge_pages = page_bytes / huge_page;
  // The file's whole 8-byte words.
  std::size_t file_bytes = 0;
  if (read) {
    struct stat status {};
    if (fstat(0, &status) != 0 || !S_ISREG(status.st_mode)) {
      std::fputs(
          "parallel_yardstick: read wants a regular file on standard "
          "input\n",
          stderr);
      return 2;
    }
    file_bytes = static_cast<std::size_t>(status.st_size) & ~std::size_t{7};
  }
  std::atomic<std::size_t> next_part{0};
  auto run = [&](unsigned char* memory) {
    std::vector<std::thread> team;
    for (unsigned t = 0; t < threads; ++t) {
      team.emplace_back([&, t] {
        if (read) {
          for (std::size_t at = next_part.fetch_add(read_part); at < file_bytes;
               at = next_part.fetch_add(read_part)) {
            results[t] +=
                sum_words(memory + at, std::min(read_part, file_bytes - at));
          }
        } else if (memory != nullptr) {
          const std::size_t from = huge_pages * t / threads * huge_page;
          const std::size_t to = huge_pages * (t + 1) / threads * huge_page;
          touch(memory + from, to - from);
        } else {
          results[t] += compute(compute_rounds * (t + 1) / threads -
                                compute_rounds * t / threads);
        }
      });
    }
    for (std::thread& thread : team) {
      thread.join();
    }
  };
  if (read) {
    for (int round = 0; round < read_rounds && file_bytes > 0; ++round) {
      // A fresh mapping each round: its pages are mapped as they are read.
      void* const file =
          mmap(nullptr, file_bytes, PROT_READ, MAP_PRIVATE, 0, 0);
      if (file == MAP_FAILED) {
        std::perror("parallel_yardstick: mmap");
        return 1;
      }
      next_part = 0;
      run(static_cast<unsigned char*>(file));
      munmap(file, file_bytes);
    }
  } else if (pages) {
    for (int round = 0; round < page_rounds; ++round) {
      // On huge pages from a boundary, as the held values' chunks are had.
      const SystemPages<unsigned char> memory(page_bytes);
      if (!memory) {
        std::fputs("parallel_yardstick: out of memory\n", stderr);
        return 1;
      }
      run(memory.get());
    }
  } else {
    run(nullptr);
  }
  std::uint64_t sum = 0;
  for (const std::uint64_t result : results) {
    sum += result;
  }
  std::printf("%u threads (%llx)\n", threads,
              static_cast<unsigned long long>(sum));
  return 0;
}
