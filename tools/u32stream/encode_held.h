// What encode does once it holds every value, whatever form they came in:
// count them if need be, and write the stream.
#pragma once

#include <cstdint>
#include <optional>

#include "text_codec/value_store.h"
#include "toolkit/output_writer.h"

// Writes the stream of `values` with `reference`, or, without one, with
// the number of distinct values, counted once the values are written, which
// leaves them out of order. When the count's memory cannot be had, reports
// it, naming `where_reference` as where else a reference may come from,
// and writes nothing. Returns the exit status.
int write_held_stream(ValueStore& values,
                      std::optional<std::uint32_t> reference, OutputWriter& out,
                      const char* where_reference);
