// What the tools need of the operating system beyond range-estimate's own
// platform layer: filters' SIGPIPE, binary output, terminals, file lengths,
// large zeroed tables, the CPUs to run on and their caches, threads with
// small stacks, the standard descriptors and the files written whole under a
// temporary name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace tool_platform {

// For filters: a write into a pipe whose reader has gone ends the process
// by SIGPIPE, silently, even when the parent ignored the signal.
void end_silently_on_broken_pipes();
// A write past the file-size limit (ulimit -f) fails with EFBIG, to be
// reported like any other failed write, instead of ending the process by
// SIGXFSZ with no word said.
void report_writes_past_file_size_limit();

// Puts standard output into binary mode, for tools that write streams.
void use_binary_standard_output();

// How many bytes standard input still holds when it is a regular file, or
// -1 when that cannot be known (a pipe, a terminal).
long long standard_input_bytes_left();

// Where standard input is, from its file's start, when it is a regular
// file (standard_input_bytes_left() says whether it is); -1 where it cannot
// be told.
long long standard_input_position();
// Sets standard input's position to `offset` from its file's start; 0 or
// the errno value of the failure.
int seek_standard_input(std::uint64_t offset);

// What a mapping's offset into its file is a multiple of.
std::size_t mapping_alignment();
// Standard input's file from `offset` (a multiple of mapping_alignment())
// for `size` bytes, mapped for reading; nullptr when it cannot be, and the
// caller reads the file instead. Given back with unmap_input.
const unsigned char* map_standard_input(std::uint64_t offset, std::size_t size);
void unmap_input(const unsigned char* bytes, std::size_t size);
// Should a mapped file be cut shorter while it is read, which leaves its
// mapped end unreadable, `line` (a whole line, its end included) goes to
// standard error once and the process ends with status 1, after the
// clean-up given clean_up_on_ending_signals, if any. Where a mapped file
// cannot be cut (Windows), nothing.
void report_cut_mappings(const char* line);

// Whether an open file is an interactive terminal: what a tool checks of
// standard error before drawing progress, of standard output before
// writing binary data, and of a stream file named on the command line.
bool is_terminal(std::FILE* file);

// `size` bytes of zeroed memory straight from the system, on huge pages
// where it has them (a large table read at random then misses the TLB far
// less); nullptr when it cannot be had. Given back with release_pages.
void* allocate_pages(std::size_t size);
void release_pages(void* pages, std::size_t size);
// Gives back the pages of `pages` (`size` bytes from allocate_pages) past
// its first `keep` bytes, rounded up to a page; release_pages still takes
// the whole.
void trim_pages(void* pages, std::size_t size, std::size_t keep);

// The CPUs this process may run on, as `nproc` counts them (its affinity
// mask, which taskset sets), at least 1; the machine's where that cannot be
// known.
unsigned usable_cpus();

// Gives each of standard input, output and error that is closed the null
// device, opened the other way round (input for writing, output for
// reading), so that using it still fails as on a closed descriptor while no
// file the program opens later can take its number and receive its text.
// Returns 0 or the errno value of the failure.
int hold_standard_descriptors();

// Where a file written whole in place of `path` goes: `target` is `path`,
// or the file a symbolic link there leads to, so that the link stays.
// `replaceable` is false when something other than a regular file is there
// (a device, a pipe, a folder), which can only be written where it is.
void replacement_target(const std::string& path, std::string& target,
                        bool& replaceable);

// "standard output" or "standard error" when `path` names the regular file
// that one goes to (/dev/stdout, or the file's own name), which a file
// written whole in its place would take from it; else nullptr.
const char* standard_stream_file(const std::string& path);

// Where the last part of `path`, the file's own name, starts.
std::size_t file_name_start(std::string_view path);

// Creates `path`, which must not exist yet (EEXIST then), for writing only,
// with the permissions of the file at `like` where there is one, else
// those of any new file; its descriptor goes into `fd`. Returns 0 or the
// errno value of the failure.
int create_new_file(const char* path, const char* like, int& fd);
// Opens `path` as it is for writing.
int open_for_writing(const char* path, int& fd);
// Writes all of `bytes`; returns 0 or the errno value of the failure.
int write_file(int fd, const void* bytes, std::size_t size);
// Closes `fd`, which is gone even when that fails.
int close_file(int fd);
// Renames `from` to `to`, replacing any file there in one step.
int replace_file(const char* from, const char* to);
// Removes `path`; safe to call from a signal handler.
void remove_file(const char* path);

// Has `clean_up` called, from a signal handler, when the process is ended by
// a signal that would leave its work unfinished (interrupted, terminated,
// hung up, or a write to a pipe whose reader has gone), after which the
// signal ends the process as it would have. A signal the process ignores
// stays ignored. `clean_up` must be async-signal-safe. A write past the
// file-size limit fails with EFBIG (report_writes_past_file_size_limit).
void clean_up_on_ending_signals(void (*clean_up)());

// Sleeps about a millisecond, for a clean-up waiting on other threads;
// safe in a signal handler.
void pause_briefly();
// Waits for the end of the process, which another thread has begun: for
// a thread that must do nothing more. Safe in a signal handler.
[[noreturn]] void wait_for_end();

// Keeps those signals waiting, in the calling thread, from hold to
// release (not nested): for the moment between making a file and telling
// the clean-up about it.
void hold_ending_signals();
void release_ending_signals();

// The bytes of the data (or unified) cache at `level` (1 to 3) of the CPU
// this process started on, as the system reports it; `fallback` where it
// reports none.
std::size_t cache_bytes(unsigned level, std::size_t fallback);

// The CPU's model as the system names it ("model name" in /proc/cpuinfo,
// the processor's name string on Windows), for reports that say where
// they were measured; empty where the system names none.
std::string cpu_model();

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

// --- Standard output as a file written in place ---------------------------

// Whether standard output is a regular file open for writing, not for
// appending, whose position is at its end (a new or emptied file, or one
// written on from its end), and not standard error's file too: a stream can
// then be written as it is made and cut off again. Its position, where the
// writing starts, into `start`.
bool standard_output_at_file_end(std::uint64_t& start);
// Writes all of `bytes` at `offset` of standard output's file, its position
// left where it is; 0 or the errno value of the failure.
int write_standard_output_at(std::uint64_t offset, const void* bytes,
                             std::size_t size);
// Reads the last `size` bytes of standard input when it is a regular file
// (fewer when less is left from its position) into `bytes`, its position
// left where it is; how many into `got`. 0 or the errno value of the
// failure (EINVAL when standard input is no regular file).
int read_standard_input_end(void* bytes, std::size_t size, std::size_t& got);
// Cuts standard output's file to `length` bytes and sets its position
// there; 0 or the errno value of the failure. Safe in a signal handler.
int cut_standard_output(std::uint64_t length);

}  // namespace tool_platform
