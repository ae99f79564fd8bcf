// The lines range-estimate and the tools word alike.
#pragma once

#include <string_view>

#include "standard_streams/fixed_text.h"

// A failed read of standard input or write of standard output, from the
// errno value.
FixedText read_error_text(int error);
FixedText write_error_text(int error);

// Two options given together (`second` after `first`, both known ones
// such as --help and --version) where one is taken alone; `program` is the
// command whose --help the message points at ("u32stream encode").
FixedText two_options_text(std::string_view program, std::string_view first,
                           std::string_view second);
