// Internal to freefmt: the bytes the record reader has taken from a file and
// not used yet, for the block reads of a pipe, which cannot seek.
#pragma once

#include <cstdint>
#include <string_view>

#include "freefmt/file_table.h"

namespace freefmt::detail {

// The bytes from byte `offset` of the file on that its record block holds
// (the first block is read if nothing has been read yet); empty when the
// block holds none of them.
std::string_view buffered_bytes(OpenFile& file, std::uint64_t offset);

}  // namespace freefmt::detail
