// u32stream's subcommands, one function each.
#pragma once

#include <cstdint>
#include <optional>

#include "exit_status.h"
#include "value_generator.h"

// The subcommands of u32stream, each returning the exit status.

int run_encode(std::optional<std::uint32_t> reference);
int run_decode();
int run_generate(const GenerateOptions& options);
int run_info();
