// Writes to a C stream that say how they failed, for every program.
#pragma once

#include <cstddef>
#include <cstdio>

// Each returns 0, or the errno value of the failure: EIO when the C library
// failed without setting one (a short fwrite on some systems does).
int checked_write(std::FILE* stream, const void* bytes, std::size_t size);
// Flushes `stream` and checks its error flag, so that an earlier buffered
// write that failed is not missed.
int checked_flush(std::FILE* stream);
// Closes `stream`, flushing it first; the stream is gone even on failure.
int checked_close(std::FILE* stream);
