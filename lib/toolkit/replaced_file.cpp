// ReplacedFile: a file written whole under a temporary name, then put in place.
#include "toolkit/replaced_file.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "toolkit/quote_value.h"
#include "toolkit/tool_platform.h"

namespace {

// The temporary files that exist now, where the signal handler finds them:
// a slot holds the path of one, or nothing. A tool writes a few files at
// most; one beyond these is still written whole, only a signal may leave its
// temporary file behind.
constexpr std::size_t slot_count = 8;
std::atomic<const char*> temporary_paths[slot_count];
static_assert(std::atomic<const char*>::is_always_lock_free,
              "the signal handler reads the slots");

// Async-signal-safe: loads of lock-free atomics and unlink.
void remove_temporary_files() {
  for (std::atomic<const char*>& slot : temporary_paths) {
    if (const char* const path = slot.load()) {
      tool_platform::remove_file(path);
    }
  }
}

// Has the signals that end the program remove the files first, once.
void install_clean_up() {
  static const bool installed = [] {
    tool_platform::clean_up_on_ending_signals(remove_temporary_files);
    return true;
  }();
  (void)installed;
}

// Publishes `path` to the signal handler; returns its slot, or slot_count
// when all are taken.
std::size_t hold_for_signals(const char* path) {
  for (std::size_t i = 0; i < slot_count; ++i) {
    const char* empty = nullptr;
    if (temporary_paths[i].compare_exchange_strong(empty, path)) {
      return i;
    }
  }
  return slot_count;
}

void release_for_signals(std::size_t slot) {
  if (slot < slot_count) {
    temporary_paths[slot].store(nullptr);
  }
}

// Eight hex digits no run can foresee: the clock's count, and how many
// names were made before, mixed (splitmix64's finish).
std::string unforeseen_digits() {
  static std::atomic<std::uint64_t> made{0};
  std::uint64_t x =
      static_cast<std::uint64_t>(
          std::chrono::steady_clock::now().time_since_epoch().count()) +
      0x9e3779b97f4a7c15ULL * ++made;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  x ^= x >> 31;
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08x",
                static_cast<unsigned>(x & 0xffffffffU));
  return digits;
}

// The temporary file's name beside `target`, hidden where a leading dot
// hides files: ".NAME.XXXXXXXX.tmp", its digits drawn anew for each
// attempt. Digits no one can foresee keep it from being the name of
// another file the same run writes (--csv .x.svg.tmp beside --plot x.svg
// had the CSV put in place over the picture's temporary file). NAME is cut
// so that the whole stays within the usual 255-byte limit.
std::string temporary_name(const std::string& target) {
  constexpr std::size_t longest_name = 230;
  const std::size_t start = tool_platform::file_name_start(target);
  std::string name = target.substr(0, start) + ".";
  name.append(target, start, longest_name);
  name += '.';
  name += unforeseen_digits();
  name += ".tmp";
  return name;
}

}  // namespace

Problem ReplacedFile::open(const std::string& path) {
  abandon();
  path_ = path;
  bool replaceable = false;
  tool_platform::replacement_target(path, target_, replaceable);
  if (!replaceable) {
    const int error = tool_platform::open_for_writing(target_.c_str(), fd_);
    return error == 0 ? Problem() : failure(error);
  }
  // Another run may be writing the same file at the same time.
  constexpr unsigned attempts = 100;
  int error = EEXIST;
  install_clean_up();
  // A signal between making the file and publishing it would leave it.
  tool_platform::hold_ending_signals();
  for (unsigned attempt = 0; attempt < attempts && error == EEXIST; ++attempt) {
    temporary_ = temporary_name(target_);
    error = tool_platform::create_new_file(temporary_.c_str(), target_.c_str(),
                                           fd_);
  }
  if (error == 0) {
    slot_ = hold_for_signals(temporary_.c_str());
  } else {
    temporary_.clear();
  }
  tool_platform::release_ending_signals();
  return error == 0 ? Problem() : failure(error);
}

Problem ReplacedFile::finish(std::string_view bytes) {
  int error = tool_platform::write_file(fd_, bytes.data(), bytes.size());
  const int close_error = tool_platform::close_file(fd_);
  fd_ = -1;
  if (error == 0) {
    error = close_error;
  }
  if (error == 0 && !temporary_.empty()) {
    error = tool_platform::replace_file(temporary_.c_str(), target_.c_str());
    if (error == 0) {
      // Only now: a signal before the rename still finds the file to
      // remove, and one after it finds nothing under that name.
      release_for_signals(slot_);
      temporary_.clear();
    }
  }
  abandon();
  return error == 0 ? Problem() : failure(error);
}

void ReplacedFile::abandon() {
  if (fd_ >= 0) {
    (void)tool_platform::close_file(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) {
    tool_platform::remove_file(temporary_.c_str());
    release_for_signals(slot_);
    temporary_.clear();
  }
}

Problem ReplacedFile::failure(int error) const {
  return Problem("cannot write " + quote_value(path_) + ": " +
                 std::strerror(error));
}
