#pragma once

#include <cstdint>
#include <optional>

#include "value_generator.h"

// The subcommands of u32stream, each returning the exit status.
inline constexpr int exit_ok = 0;
inline constexpr int exit_bad_input = 1;
inline constexpr int exit_usage = 2;

int run_encode(std::optional<std::uint32_t> reference);
int run_decode();
int run_generate(const GenerateOptions& options);
int run_info();
