// gnuplot run on a script on POSIX systems: spawned, fed and read through
// pipes, and stopped when it takes too long.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

#include "characterization/gnuplot_outcome.h"
#include "characterization/plot.h"

namespace {

class Pipe {
 public:
  Pipe() {
    if (pipe2(ends_, O_CLOEXEC) != 0) {
      ends_[0] = ends_[1] = -1;
    }
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    close_end(0);
    close_end(1);
  }
  [[nodiscard]] bool ok() const { return ends_[0] >= 0; }
  [[nodiscard]] int end(int which) const { return ends_[which]; }
  void close_end(int which) {
    if (ends_[which] >= 0) {
      close(ends_[which]);
      ends_[which] = -1;
    }
  }

 private:
  int ends_[2] = {-1, -1};
};

// write(), but a reader that has gone fails it with EPIPE without the
// SIGPIPE that would end this program, which keeps SIGPIPE's default for
// its own standard output: the signal is blocked in this thread (a pipe's
// SIGPIPE goes to the thread that wrote) and the one the write raised is
// taken before it is unblocked.
ssize_t write_to_child(int fd, const void* bytes, std::size_t size) {
  sigset_t broken_pipe;
  sigset_t previous;
  sigemptyset(&broken_pipe);
  sigaddset(&broken_pipe, SIGPIPE);
  (void)pthread_sigmask(SIG_BLOCK, &broken_pipe, &previous);
  const ssize_t written = write(fd, bytes, size);
  const int error = errno;
  if (written < 0 && error == EPIPE) {
    const timespec at_once{0, 0};
    while (sigtimedwait(&broken_pipe, nullptr, &at_once) < 0 &&
           errno == EINTR) {
    }
  }
  (void)pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = error;
  return written;
}

using Clock = std::chrono::steady_clock;

// What is left of the time until `deadline`, for poll: at least 1 ms until
// it has passed, then 0.
int milliseconds_until(Clock::time_point deadline) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(
      std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, INT_MAX));
}

// Feeds `input` to the child's standard input while reading its standard
// output and error, until it has closed both (true) or `deadline` has
// passed (false): gnuplot may write before it has read everything.
bool exchange(Pipe& in, Pipe& out, Pipe& err, std::string_view input,
              Clock::time_point deadline, std::vector<unsigned char>& output,
              std::string& errors) {
  (void)fcntl(in.end(1), F_SETFL, O_NONBLOCK);
  std::size_t written = 0;
  if (input.empty()) {
    in.close_end(1);
  }
  unsigned char block[65536];
  while (out.end(0) >= 0 || err.end(0) >= 0) {
    pollfd fds[3] = {{in.end(1), POLLOUT, 0},
                     {out.end(0), POLLIN, 0},
                     {err.end(0), POLLIN, 0}};
    const int wait = milliseconds_until(deadline);
    if (wait == 0) {
      return false;
    }
    const int ready = poll(fds, 3, wait);
    if (ready < 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    if (fds[0].revents != 0) {
      const ssize_t size = write_to_child(in.end(1), input.data() + written,
                                          input.size() - written);
      if (size > 0) {
        written += static_cast<std::size_t>(size);
      }
      // A reader that has gone (EPIPE) will say why on its standard error.
      if ((size < 0 && errno != EAGAIN && errno != EINTR) ||
          written == input.size()) {
        in.close_end(1);
      }
    }
    for (int which = 1; which <= 2; ++which) {
      if (fds[which].revents == 0) {
        continue;
      }
      Pipe& pipe = which == 1 ? out : err;
      const ssize_t size = read(pipe.end(0), block, sizeof block);
      if (size > 0) {
        if (which == 1) {
          output.insert(output.end(), block, block + size);
        } else if (errors.size() < 4096) {
          errors.append(reinterpret_cast<const char*>(block),
                        static_cast<std::size_t>(size));
        }
      } else if (size == 0 || errno != EINTR) {
        pipe.close_end(0);
      }
    }
  }
  in.close_end(1);
  return true;
}

// Waits for `child` to end until `deadline`; false when it has not.
bool wait_until(pid_t child, Clock::time_point deadline, int& status) {
  for (;;) {
    const pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child || (ended < 0 && errno != EINTR)) {
      return true;
    }
    if (milliseconds_until(deadline) == 0) {
      return false;
    }
    // Having closed its output, gnuplot is about to exit.
    (void)poll(nullptr, 0, 5);
  }
}

}  // namespace

Problem find_gnuplot() { return {}; }

Problem run_gnuplot(const std::string& script,
                    std::vector<unsigned char>& picture,
                    std::chrono::milliseconds bound) {
  const Clock::time_point deadline = Clock::now() + bound;
  Pipe in;
  Pipe out;
  Pipe err;
  if (!in.ok() || !out.ok() || !err.ok()) {
    return Problem(std::string("cannot make a pipe for gnuplot: ") +
                   std::strerror(errno));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.end(0), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out.end(1), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.end(1), STDERR_FILENO);
  char program[] = "gnuplot";
  char* arguments[] = {program, nullptr};
  pid_t child = 0;
  const int spawn_error =
      posix_spawnp(&child, program, &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawn_error != 0) {
    std::string problem =
        std::string("cannot run gnuplot: ") + std::strerror(spawn_error);
    if (spawn_error == ENOENT) {
      problem += "; install the package gnuplot-nox";
    }
    return Problem(problem);
  }
  in.close_end(0);
  out.close_end(1);
  err.close_end(1);

  std::string errors;
  int status = 0;
  if (!exchange(in, out, err, script, deadline, picture, errors) ||
      !wait_until(child, deadline, status)) {
    (void)kill(child, SIGKILL);
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return gnuplot_stopped(bound);
  }
  if (WIFSIGNALED(status)) {
    return Problem("gnuplot was killed by signal " +
                   std::to_string(WTERMSIG(status)));
  }
  return gnuplot_finished(WEXITSTATUS(status), errors, picture);
}
