// The exit statuses of every program in the project.
#pragma once

inline constexpr int exit_success = 0;
// Bad or short input, or a failed read or write.
inline constexpr int exit_failure = 1;
// A command line the program does not accept (tools and options only).
inline constexpr int exit_usage = 2;
