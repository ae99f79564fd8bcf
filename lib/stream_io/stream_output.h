// Stream fields written through an OutputWriter, little-endian on any host.
#pragma once

#include <cstdint>
#include <span>

#include "toolkit/output_writer.h"

// One field: a count, a value or a reference.
void write_field(OutputWriter& out, std::uint32_t value);
// A run of values, in order.
void write_fields(OutputWriter& out, std::span<const std::uint32_t> values);

// The count a stream written as it is made starts with until its count is
// known: it says more values than any file short of 16 GiB holds, so that
// a stream left unfinished reads as short.
inline constexpr std::uint32_t unknown_count = UINT32_MAX;
// Sets the count of the stream written into `file` through an OutputWriter
// now finished; 0 or the errno value of the failure.
int set_count(const OutputFile& file, std::uint32_t count);
