// Internal to freefmt: what differs between Linux and Windows.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>

namespace freefmt::detail {

// Which of the standard descriptors 0, 1 and 2 were closed at start-up.
struct ClosedStandardStreams {
  bool input = false;
  bool output = false;
  bool error = false;
};

// Opens each of the standard descriptors 0, 1 and 2 that is not open on the
// null device (0 for reading, 1 and 2 for writing), so that no file opened
// later takes its number and receives the console's text; says which were
// closed.
ClosedStandardStreams open_closed_standard_streams();

// Console streams in binary mode so that CR LF is written once and read as it
// stands.
void prepare_console_streams();

// `name` made absolute against the current directory, in the platform's own
// form (with a drive and backslashes on Windows).
std::string absolute_name(std::string_view name);

// The reason to report for a refused open of `name`: the platform's error,
// made as precise as Linux's where the C runtime is vaguer (on Windows an
// over-long name, a missing drive and a folder come as ENOENT or EACCES).
std::error_code open_refusal_reason(std::error_code error, const std::string& name);

// Removes the content of the open regular file `stream` (other files are
// left as they are); the error of the call that failed, if one did.
std::error_code cut_to_empty(std::FILE* stream);

// Locks the open file `stream` against the locks of every other process, until
// it is closed. False when another process holds a lock on it; where the file
// system has no locks the file is used without one.
bool lock_exclusively(std::FILE* stream);

// Whether `stream` is a regular file (one that can seek, unlike a pipe or a
// terminal).
bool is_regular_file(std::FILE* stream);

// Creates the file `name`, which must not exist yet, and opens it for
// writing; nullptr (with errno set) when refused.
std::FILE* create_new_file(const std::string& name);

// Writes what the system holds of the open file `stream` to its medium.
std::error_code flush_to_disk(std::FILE* stream);

// Gives the file `from` the name `to` in one step, replacing whatever had
// that name (a link is replaced, not followed); the error when refused.
std::error_code replace_file(const std::string& from, const std::string& to);

// The number of this process, for names no other run uses at the same time.
unsigned long process_id();

// The reason text of a platform error, for the diagnosis lines.
std::string reason_text(std::error_code error);

// Moves the stream to byte `offset` from the start; false when refused.
// Offsets beyond 2 GiB work on every platform.
bool seek_to(std::FILE* stream, std::uint64_t offset);

// The stream's current byte offset, or false when refused.
bool position_of(std::FILE* stream, std::uint64_t& offset);

}  // namespace freefmt::detail
