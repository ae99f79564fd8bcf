// What the tools need of the operating system beyond range-estimate's own
// platform layer: filters' SIGPIPE, binary output, terminals, file lengths,
// large zeroed tables, the CPUs to run on and threads with small stacks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform.h"

namespace platform {

// For filters: a write into a pipe whose reader has gone ends the process
// by SIGPIPE, silently, even when the parent ignored the signal.
void end_silently_on_broken_pipes();

// Puts standard output into binary mode, for tools that write streams.
void use_binary_standard_output();

// How many bytes standard input still holds when it is a regular file, or
// -1 when that cannot be known (a pipe, a terminal).
long long standard_input_bytes_left();

// Whether standard error or standard output is an interactive terminal:
// what a tool checks before drawing progress or writing binary data.
bool standard_error_is_terminal();
bool standard_output_is_terminal();

// `size` bytes of zeroed memory straight from the system, on huge pages
// where it has them (a large table read at random then misses the TLB far
// less); nullptr when it cannot be had. Given back with release_pages.
void* allocate_pages(std::size_t size);
void release_pages(void* pages, std::size_t size);

// The CPUs this process may run on, as `nproc` counts them (its affinity
// mask, which taskset sets), at least 1; the machine's where that cannot be
// known.
unsigned usable_cpus();

// --- Threads with stacks of a chosen size ---------------------------------

// A thread started by start_thread: what join_thread needs, and the work it
// runs. It must stay where it is, untouched, until joined.
struct Thread {
  void (*work)(void*) = nullptr;
  void* argument = nullptr;
  std::uintptr_t handle = 0;  // the system's, once started
  void* stack = nullptr;      // POSIX: the stack mapped for it
  std::size_t stack_bytes = 0;
};

// Starts work(argument) on a thread whose stack holds `stack_bytes`, all of
// it given back at join_thread (the usual 8 MiB a thread, mapped and kept
// for the next, would use a tight address space up); 0, or the errno value
// when the system will not start it.
int start_thread(Thread& thread, std::size_t stack_bytes, void (*work)(void*),
                 void* argument);
// Waits until a started thread's work has returned, and frees its stack.
void join_thread(Thread& thread);

// The level-2 cache of one core (of the first CPU, where they differ), in
// bytes; 0 when the system does not say.
std::size_t level2_cache_bytes();

}  // namespace platform
