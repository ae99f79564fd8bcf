// u32stream's subcommands, one function each.
#pragma once

#include <cstdint>
#include <optional>

#include "generation/value_generator.h"
#include "standard_streams/exit_status.h"

// The subcommands of u32stream, each returning the exit status.

int run_encode(std::optional<std::uint32_t> reference);
int run_encode_raw(std::optional<std::uint32_t> reference);
int run_decode();
int run_decode_raw();
int run_generate(const GenerateOptions& options);
// With `check`, exits 1 unless the reference is the distinct count and no
// bytes trail the stream; with `json`, writes its report as JSON.
struct InfoOptions {
  bool check = false;
  bool json = false;
};
int run_info(const InfoOptions& options);
