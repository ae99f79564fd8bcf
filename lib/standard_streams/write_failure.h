// The errno value of a write of the C library's that has just failed.
#pragma once

// errno, or EIO where the C library failed without setting one (a short
// fwrite on some systems does). On Windows a pipe whose reader has gone
// fails a write with EINVAL, from ERROR_NO_DATA (Wine's:
// ERROR_PIPE_NOT_CONNECTED); that is EPIPE here, as on POSIX systems.
int write_failure();
