// Stream fields written through an OutputWriter, little-endian on any host.
#pragma once

#include <cstdint>
#include <span>

#include "toolkit/output_writer.h"

// One field: a count, a value or a reference.
void write_field(OutputWriter& out, std::uint32_t value);
// A run of values, in order.
void write_fields(OutputWriter& out, std::span<const std::uint32_t> values);
