// Every line range-estimate prints, in fixed storage.
#include "messages.h"

#include "standard_streams/escaped_byte.h"
#include "version.h"

namespace {

// How write_shown puts an argument: as it can be shown in single quotes on
// a terminal (see escape_byte), or as one word for a POSIX shell, in single
// quotes with each quote as '\'' and each run of bytes outside printable
// ASCII as $'\xNN', in the style of ls --quoting-style=shell-escape, so that
// the line stays one line and safe to show and the word names the file.
enum class Shown { quoted, shell_word };

// Writes `argument` on `sink` as `how` says, at most `limit` bytes of it and
// "..." where it was cut, through a small buffer: an argument of any length
// costs no storage. Returns 0 or the sink's first error.
int write_shown(TextSink& sink, std::string_view argument, std::size_t limit,
                Shown how) {
  const bool shell = how == Shown::shell_word;
  char chunk[256];
  std::size_t size = 0;
  auto put = [&](std::string_view text) {
    for (const char c : text) {
      chunk[size++] = c;
    }
  };
  // Within $'...' rather than '...'.
  bool escaped = false;
  if (shell) {
    put("'");
  }
  const std::size_t shown = argument.size() < limit ? argument.size() : limit;
  for (std::size_t i = 0; i < shown; ++i) {
    // Room for a change of quoting, the byte's 4 characters and the
    // closing quote.
    if (size + 8 > sizeof chunk) {
      if (const int error = sink.write({chunk, size}); error != 0) {
        return error;
      }
      size = 0;
    }
    const auto byte = static_cast<unsigned char>(argument[i]);
    if (!shell) {
      size += escape_byte(byte, true, chunk + size);
      continue;
    }
    if (is_printable_ascii(byte) == escaped) {
      put(escaped ? "''" : "'$'");
      escaped = !escaped;
    }
    if (byte == '\'') {
      put("'\\''");
    } else {
      size += escape_byte(byte, false, chunk + size);
    }
  }
  if (shell) {
    put("'");
  }
  if (const int error = sink.write({chunk, size}); error != 0) {
    return error;
  }
  return shown < argument.size() ? sink.write("...") : 0;
}

}  // namespace

FixedText result_text(double estimate, std::uint32_t reference) {
  return format_text("Out: %.2lf\nCorrect: %u\n", estimate,
                     static_cast<unsigned>(reference));
}

std::string_view help_text() {
  return "Usage: range-estimate < STREAM\n"
         "       range-estimate --help | --version\n"
         "\n"
         "Reads a binary stream on standard input: a value count N, then N\n"
         "values, then a reference answer, each an unsigned 32-bit integer\n"
         "stored least significant byte first. Prints the range estimate of\n"
         "the values (the smaller of N and the width of their range) beside\n"
         "the reference:\n"
         "\n"
         "  Out: 3.00\n"
         "  Correct: 2\n"
         "\n"
         "Options:\n"
         "  -h, --help   print this help and exit\n"
         "  --version    print the version and exit\n"
         "\n"
         "Exit status: 0 when the two lines are printed; 1 when the stream is\n"
         "short or cannot be read, or standard output cannot be written; 2 "
         "for\n"
         "an argument it does not take, or a terminal on standard input.\n"
         "\n"
         "The manual: man range-estimate. Streams are made and checked with\n"
         "u32stream (man u32stream).\n";
}

FixedText version_line() {
  return format_text("range-estimate %s\n", PROJECT_VERSION_TEXT);
}

int write_bad_argument_text(TextSink& sink, std::string_view argument,
                            bool is_file) {
  // A file's name is shown whole, so that the command suggested works; any
  // other argument only needs to be recognised.
  const std::size_t limit = is_file ? argument.size() : 64;
  const char* between =
      "': range-estimate takes no arguments and reads the "
      "stream from standard input (see 'range-estimate "
      "--help')";
  if (is_file) {
    between =
        "': the stream is read from standard input only; run "
        "range-estimate < ";
  } else if (argument.starts_with('-')) {
    between =
        "'; the options are --help and --version (see 'range-estimate "
        "--help')";
  }
  const char* start = !is_file && argument.starts_with('-')
                          ? "unknown option '"
                          : "unexpected argument '";
  int error = sink.write(start);
  if (error == 0) {
    error = write_shown(sink, argument, limit, Shown::quoted);
  }
  if (error == 0) {
    error = sink.write(between);
  }
  if (error == 0 && is_file) {
    error = write_shown(sink, argument, limit, Shown::shell_word);
    if (error == 0) {
      error = sink.write(" (see 'range-estimate --help')");
    }
  }
  return error;
}

FixedText terminal_input_text() {
  return format_text(
      "standard input is a terminal, but the program reads a binary stream; "
      "redirect a file ('range-estimate < FILE') or pipe one in ('COMMAND | "
      "range-estimate'), or see 'range-estimate --help'");
}
