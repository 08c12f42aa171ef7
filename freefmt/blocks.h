// Reading files as bytes, in large blocks at any position: for binary files
// and for files whose records are not 8-bit text lines. The file is opened
// and closed as any other (files.h) and named by its file number; block reads
// leave the records of the same file where they were.
#pragma once

#include <cstdint>
#include <span>

namespace freefmt {

// The size of the file under `unit`, in bytes. A refusal ends the run with
// report 39.
std::uint64_t file_size(int unit);

// Reads up to into.size() bytes from byte `offset` of the file under `unit`
// and returns how many were read: fewer only at the end of the file. A
// refused read ends the run with report 39.
std::size_t read_block(int unit, std::uint64_t offset, std::span<char> into);

}  // namespace freefmt
