// gnuplot run on a script on Windows: gnuplot.exe from the PATH, started
// with pipes for its standard streams, each served by a thread of its own,
// and stopped when it takes too long.

// Without NOMINMAX, windows.h's min and max macros would break std::min.
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include "characterization/gnuplot_outcome.h"
#include "characterization/plot.h"
#include "toolkit/side_thread.h"

namespace {

// gnuplot.exe in the first folder of the PATH that holds it. Searched here
// rather than by CreateProcess, which would look in this program's folder
// and the current one first: what the check finds is what runs.
bool gnuplot_on_path(std::string& path) {
  const char* const variable = std::getenv("PATH");
  if (variable == nullptr) {
    return false;
  }
  const std::string_view folders(variable);
  std::size_t start = 0;
  while (start <= folders.size()) {
    const std::size_t end = std::min(folders.find(';', start), folders.size());
    std::string folder(folders.substr(start, end - start));
    if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"') {
      folder = folder.substr(1, folder.size() - 2);
    }
    if (!folder.empty()) {
      if (folder.back() != '\\' && folder.back() != '/') {
        folder += '\\';
      }
      folder += "gnuplot.exe";
      const DWORD attributes = GetFileAttributesA(folder.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES &&
          (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        path = folder;
        return true;
      }
    }
    start = end + 1;
  }
  return false;
}

// The system's words for an error of GetLastError's, without the line end.
std::string system_message(DWORD error) {
  char text[256];
  DWORD size =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, text, sizeof text, nullptr);
  while (size > 0 && (text[size - 1] == '\n' || text[size - 1] == '\r' ||
                      text[size - 1] == '.' || text[size - 1] == ' ')) {
    --size;
  }
  return size > 0 ? std::string(text, size)
                  : "system error " + std::to_string(error);
}

// A pipe for one of the child's standard streams, of which only the
// child's end is inherited; both ends closed when it goes.
class Pipe {
 public:
  explicit Pipe(bool child_reads) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    if (CreatePipe(&ends_[0], &ends_[1], &inherited, 0) == 0) {
      ends_[0] = ends_[1] = nullptr;
      return;
    }
    (void)SetHandleInformation(ends_[child_reads ? 1 : 0], HANDLE_FLAG_INHERIT,
                               0);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    close_end(0);
    close_end(1);
  }
  [[nodiscard]] bool ok() const { return ends_[0] != nullptr; }
  [[nodiscard]] HANDLE end(int which) const { return ends_[which]; }
  void close_end(int which) {
    if (ends_[which] != nullptr) {
      (void)CloseHandle(ends_[which]);
      ends_[which] = nullptr;
    }
  }

 private:
  HANDLE ends_[2] = {nullptr, nullptr};
};

// Reads `from` until the writer has gone, keeping at most `most` bytes;
// false when memory ran out for them.
bool drain(HANDLE from, std::vector<unsigned char>& into, std::size_t most) {
  unsigned char block[65536];
  DWORD got = 0;
  bool fits = true;
  while (ReadFile(from, block, sizeof block, &got, nullptr) != 0 && got > 0) {
    const std::size_t keep = std::min<std::size_t>(got, most - into.size());
    try {
      into.insert(into.end(), block, block + keep);
    } catch (const std::bad_alloc&) {
      fits = false;
    }
  }
  return fits;
}

// Writes all of `input` into `to`, stopping early when the reader has gone
// (gnuplot then says why on its standard error).
void feed(HANDLE to, std::string_view input) {
  while (!input.empty()) {
    const auto take = static_cast<DWORD>(
        std::min<std::size_t>(input.size(), std::size_t{1} << 20));
    DWORD written = 0;
    if (WriteFile(to, input.data(), take, &written, nullptr) == 0) {
      return;
    }
    input.remove_prefix(written);
  }
}

}  // namespace

Problem find_gnuplot() {
  std::string path;
  return gnuplot_on_path(path)
             ? Problem()
             : Problem("gnuplot is not on the PATH; install it to draw --plot");
}

Problem run_gnuplot(const std::string& script,
                    std::vector<unsigned char>& picture,
                    std::chrono::milliseconds bound) {
  std::string program;
  if (!gnuplot_on_path(program)) {
    return find_gnuplot();
  }
  Pipe in(true);
  Pipe out(false);
  Pipe err(false);
  if (!in.ok() || !out.ok() || !err.ok()) {
    return Problem("cannot make a pipe for gnuplot: " +
                   system_message(GetLastError()));
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in.end(0);
  startup.hStdOutput = out.end(1);
  startup.hStdError = err.end(1);
  std::string command_line = "\"" + program + "\"";
  PROCESS_INFORMATION child{};
  if (CreateProcessA(program.c_str(), command_line.data(), nullptr, nullptr,
                     TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                     &child) == 0) {
    return Problem("cannot run gnuplot: " + system_message(GetLastError()));
  }
  (void)CloseHandle(child.hThread);
  in.close_end(0);
  out.close_end(1);
  err.close_end(1);

  // The threads end once gnuplot has: its ends of the pipes close with it.
  std::vector<unsigned char> errors;
  bool picture_fits = true;
  bool started = false;
  DWORD waited = WAIT_FAILED;
  {
    SideThread feeding;
    SideThread reading;
    SideThread reading_errors;
    started = feeding.start([&] {
      feed(in.end(1), script);
      in.close_end(1);
    }) && reading.start([&] {
      picture_fits = drain(out.end(0), picture, picture.max_size());
    }) && reading_errors.start([&] { (void)drain(err.end(0), errors, 4096); });
    if (started) {
      const auto milliseconds = std::clamp<std::chrono::milliseconds::rep>(
          bound.count(), 0, INFINITE - 1);
      waited =
          WaitForSingleObject(child.hProcess, static_cast<DWORD>(milliseconds));
    }
    if (waited != WAIT_OBJECT_0) {
      (void)TerminateProcess(child.hProcess, 1);
      (void)WaitForSingleObject(child.hProcess, INFINITE);
    }
    if (!feeding.started()) {
      in.close_end(1);
    }
  }
  DWORD exit_code = 0;
  const bool known = GetExitCodeProcess(child.hProcess, &exit_code) != 0;
  (void)CloseHandle(child.hProcess);
  if (!started) {
    return Problem("cannot start the threads that serve gnuplot");
  }
  if (waited != WAIT_OBJECT_0) {
    return gnuplot_stopped(bound);
  }
  if (!picture_fits) {
    return Problem("out of memory for the picture gnuplot drew");
  }
  return gnuplot_finished(known ? static_cast<int>(exit_code) : -1,
                          std::string(errors.begin(), errors.end()), picture);
}
