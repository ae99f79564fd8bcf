// The tools' platform layer on Windows.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>

// Without NOMINMAX, windows.h's min and max macros would break std::min.
#define NOMINMAX
#include <windows.h>

#include <process.h>
#include <bit>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "toolkit/tool_platform.h"

namespace tool_platform {

// Windows has no SIGPIPE: such a write already fails with an error.
void end_silently_on_broken_pipes() {}

// Windows has no file-size limit of this kind.
void report_writes_past_file_size_limit() {}

void use_binary_standard_output() {
  (void)std::fflush(stdout);
  (void)_setmode(_fileno(stdout), _O_BINARY);
}

long long standard_input_bytes_left() {
  struct _stat64 status {};
  const int fd = _fileno(stdin);
  if (_fstat64(fd, &status) != 0 || (status.st_mode & _S_IFREG) == 0) {
    return -1;
  }
  const long long offset = _lseeki64(fd, 0, SEEK_CUR);
  if (offset < 0 || offset > status.st_size) {
    return -1;
  }
  return status.st_size - offset;
}

long long standard_input_position() {
  return _lseeki64(_fileno(stdin), 0, SEEK_CUR);
}

int seek_standard_input(std::uint64_t offset) {
  return _lseeki64(_fileno(stdin), static_cast<long long>(offset), SEEK_SET) < 0
             ? errno
             : 0;
}

std::size_t mapping_alignment() {
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  return system.dwAllocationGranularity;
}

const unsigned char* map_standard_input(std::uint64_t offset,
                                        std::size_t size) {
  const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdin)));
  if (file == INVALID_HANDLE_VALUE) {
    return nullptr;
  }
  // The view keeps the mapping open once its handle is closed.
  const HANDLE mapping =
      CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) {
    return nullptr;
  }
  void* const bytes =
      MapViewOfFile(mapping, FILE_MAP_READ, static_cast<DWORD>(offset >> 32),
                    static_cast<DWORD>(offset), size);
  (void)CloseHandle(mapping);
  return static_cast<const unsigned char*>(bytes);
}

void unmap_input(const unsigned char* bytes, std::size_t /*size*/) {
  (void)UnmapViewOfFile(bytes);
}

// A file mapped on Windows cannot be cut shorter while it is.
void report_cut_mappings(const char* /*line*/) {}

// A console, not any character device as _isatty says: NUL is one too, and
// is read and written as an empty file.
bool is_terminal(std::FILE* file) {
  DWORD mode = 0;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

void* allocate_pages(std::size_t size) {
  // Committed memory is zeroed; large pages need a privilege most users
  // lack, so ordinary pages it is.
  return VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

void release_pages(void* pages, std::size_t size) {
  (void)size;
  if (pages != nullptr) {
    (void)VirtualFree(pages, 0, MEM_RELEASE);
  }
}

void trim_pages(void* pages, std::size_t size, std::size_t keep) {
  // Decommitted, the address space kept until release_pages.
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  const std::size_t page = system.dwPageSize;
  if (pages == nullptr || page == 0) {
    return;
  }
  const std::size_t kept = (keep + page - 1) / page * page;
  if (kept < size) {
    (void)VirtualFree(static_cast<unsigned char*>(pages) + kept, size - kept,
                      MEM_DECOMMIT);
  }
}

unsigned usable_cpus() {
  // The mask covers the process's processor group, at most 64 CPUs.
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0 &&
      process != 0) {
    return static_cast<unsigned>(
        std::popcount(static_cast<unsigned long long>(process)));
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
}

int hold_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (_get_osfhandle(fd) != -1) {
      continue;
    }
    const int held =
        _open("NUL", (fd == 0 ? _O_WRONLY : _O_RDONLY) | _O_BINARY);
    if (held < 0) {
      return errno;
    }
    if (held != fd) {
      const int error = _dup2(held, fd) != 0 ? errno : 0;
      (void)_close(held);
      if (error != 0) {
        return error;
      }
    }
  }
  return 0;
}

void replacement_target(const std::string& path, std::string& target,
                        bool& replaceable) {
  target = path;
  struct _stat64 status {};
  replaceable =
      _stat64(path.c_str(), &status) != 0 || (status.st_mode & _S_IFREG) != 0;
}

const char* standard_stream_file(const std::string& path) {
  // A file is known by its volume and index, as st_ino is not kept here.
  auto identity = [](HANDLE handle, BY_HANDLE_FILE_INFORMATION& info) {
    return handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) == FILE_TYPE_DISK &&
           GetFileInformationByHandle(handle, &info) != 0;
  };
  const HANDLE named = CreateFileA(
      path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  BY_HANDLE_FILE_INFORMATION file{};
  const bool known = identity(named, file);
  if (named != INVALID_HANDLE_VALUE) {
    (void)CloseHandle(named);
  }
  if (!known) {
    return nullptr;
  }
  for (const auto& [fd, name] :
       {std::pair{1, "standard output"}, std::pair{2, "standard error"}}) {
    BY_HANDLE_FILE_INFORMATION stream{};
    if (identity(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), stream) &&
        stream.dwVolumeSerialNumber == file.dwVolumeSerialNumber &&
        stream.nFileIndexHigh == file.nFileIndexHigh &&
        stream.nFileIndexLow == file.nFileIndexLow) {
      return name;
    }
  }
  return nullptr;
}

std::size_t file_name_start(std::string_view path) {
  const std::size_t end = path.find_last_of("/\\:");
  return end == std::string_view::npos ? 0 : end + 1;
}

int create_new_file(const char* path, const char* like, int& fd) {
  (void)like;
  fd = _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
             _S_IREAD | _S_IWRITE);
  return fd < 0 ? errno : 0;
}

int open_for_writing(const char* path, int& fd) {
  fd = _open(path, _O_WRONLY | _O_BINARY | _O_NOINHERIT);
  return fd < 0 ? errno : 0;
}

int write_file(int fd, const void* bytes, std::size_t size) {
  const auto* next = static_cast<const unsigned char*>(bytes);
  while (size > 0) {
    const unsigned take =
        size < (1U << 30) ? static_cast<unsigned>(size) : 1U << 30;
    const int written = _write(fd, next, take);
    if (written < 0) {
      return errno;
    }
    next += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

int close_file(int fd) { return _close(fd) == 0 ? 0 : errno; }

int replace_file(const char* from, const char* to) {
  if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0) {
    return 0;
  }
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return EACCES;
    case ERROR_DISK_FULL:
      return ENOSPC;
    default:
      return EIO;
  }
}

void remove_file(const char* path) { (void)_unlink(path); }

namespace {

void (*ending_clean_up)() = nullptr;

extern "C" void end_after_clean_up(int signal) {
  ending_clean_up();
  (void)std::signal(signal, SIG_DFL);
  (void)std::raise(signal);
}

}  // namespace

// Windows has no SIGPIPE nor SIGHUP, and no file-size limit to signal.
void clean_up_on_ending_signals(void (*clean_up)()) {
  ending_clean_up = clean_up;
  for (const int signal : {SIGINT, SIGTERM, SIGBREAK}) {
    const auto previous = std::signal(signal, end_after_clean_up);
    if (previous == SIG_IGN) {
      (void)std::signal(signal, SIG_IGN);
    }
  }
}

void pause_briefly() { Sleep(1); }

void wait_for_end() {
  for (;;) {
    Sleep(INFINITE);
  }
}

// A Windows signal handler runs in a thread of its own, not held back.
void hold_ending_signals() {}
void release_ending_signals() {}

std::size_t cache_bytes(unsigned level, std::size_t fallback) {
  // The first data or unified cache of that level the system lists: the
  // sizes are the same for every core of a kind.
  SYSTEM_LOGICAL_PROCESSOR_INFORMATION entries[256];
  DWORD size = sizeof entries;
  if (GetLogicalProcessorInformation(entries, &size) == 0) {
    return fallback;
  }
  const std::size_t count = size / sizeof entries[0];
  for (std::size_t i = 0; i < count; ++i) {
    const SYSTEM_LOGICAL_PROCESSOR_INFORMATION& entry = entries[i];
    if (entry.Relationship == RelationCache && entry.Cache.Level == level &&
        entry.Cache.Type != CacheInstruction && entry.Cache.Size > 0) {
      return entry.Cache.Size;
    }
  }
  return fallback;
}

std::string cpu_model() {
  char name[256];
  DWORD size = sizeof name;
  if (RegGetValueA(HKEY_LOCAL_MACHINE,
                   "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                   "ProcessorNameString", RRF_RT_REG_SZ, nullptr, name,
                   &size) != ERROR_SUCCESS) {
    return {};
  }
  // The name is often padded with spaces at either end.
  std::string model(name);
  const std::size_t start = model.find_first_not_of(' ');
  const std::size_t end = model.find_last_not_of(' ');
  return start == std::string::npos ? std::string()
                                    : model.substr(start, end + 1 - start);
}

// --- Threads with stacks of a chosen size ---------------------------------

namespace {

unsigned __stdcall run_thread(void* started) {
  const Thread& thread = *static_cast<const Thread*>(started);
  thread.work(thread.argument);
  return 0;
}

}  // namespace

int start_thread(Thread& thread, std::size_t stack_bytes, void (*work)(void*),
                 void* argument) {
  if (stack_bytes > UINT_MAX) {
    return EINVAL;
  }
  thread.work = work;
  thread.argument = argument;
  // The size reserved, not committed: the system commits pages as the
  // stack grows, and frees the reservation when the thread ends.
  thread.handle =
      _beginthreadex(nullptr, static_cast<unsigned>(stack_bytes), run_thread,
                     &thread, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread.handle == 0) {
    return errno != 0 ? errno : EAGAIN;
  }
  return 0;
}

void join_thread(Thread& thread) {
  if (thread.handle == 0) {
    return;
  }
  // Thread keeps the handle as an integer, the same field on every system.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  const auto handle = reinterpret_cast<HANDLE>(thread.handle);
  (void)WaitForSingleObject(handle, INFINITE);
  (void)CloseHandle(handle);
  thread.handle = 0;
}

// --- Standard output as a file written in place ---------------------------

// Not done here: standard output's values are held until the stream is
// whole, as into a pipe.
bool standard_output_at_file_end(std::uint64_t& /*start*/) { return false; }

int write_standard_output_at(std::uint64_t /*offset*/, const void* /*bytes*/,
                             std::size_t /*size*/) {
  return ENOSYS;
}

int read_standard_input_end(void* /*bytes*/, std::size_t /*size*/,
                            std::size_t& got) {
  got = 0;
  return ENOSYS;
}

int cut_standard_output(std::uint64_t /*length*/) { return ENOSYS; }

}  // namespace tool_platform
