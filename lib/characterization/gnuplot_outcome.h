// How the end of a gnuplot run is worded, the same from each system's runner.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "problem/problem.h"

// gnuplot still running after `bound`, and stopped.
Problem gnuplot_stopped(std::chrono::milliseconds bound);

// gnuplot exited by itself with `exit_status`, having written `errors` on
// its standard error and `picture` on its standard output: a failure, or a
// picture that is empty, is the problem.
Problem gnuplot_finished(int exit_status, const std::string& errors,
                         const std::vector<unsigned char>& picture);
