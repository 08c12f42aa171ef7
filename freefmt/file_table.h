// Internal to freefmt: the table of open files shared by reading, writing,
// opening and the run end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "freefmt/run_end.h"

namespace freefmt::detail {

struct OpenFile {
  int unit = 0;
  std::string path;  // absolute path, as failure reports show it
  std::FILE* stream = nullptr;
  bool console = false;
  bool writable = false;

  // Reading: records are taken from [in_pos, in_end) of `in`, refilled in
  // large blocks; a record longer than the block makes the block grow.
  std::vector<char> in;
  std::size_t in_pos = 0;
  std::size_t in_end = 0;
  bool in_at_end = false;
  bool nothing_read_yet = true;  // for the byte-order mark at the start of a file
  std::int64_t records_read = 0;

  // Writing: records collect in `out` and go to the stream in large blocks
  // (at once for the console, so that a prompt shows before the next read).
  std::string out;
  bool cut_done = false;  // the old content was removed at the first record
};

// The open file under `unit`, or nullptr. Units 5 and 6 (the console) are
// always there.
OpenFile* find_file(int unit);

// Like find_file, but a unit that is not open ends the run with report 30.
OpenFile& file_for(int unit);

// Removes `unit` from the table after closing its stream; pending output is
// written first. With `report_errors` a refused write ends the run with
// report 38, otherwise it is ignored (the run is already ending).
void release_file(int unit, bool report_errors);

// Closes every open file and writes out the console output.
void close_all_files(bool report_errors);

// Appends pending output to the stream. A refusal ends the run with report 38.
void flush_output(OpenFile& file);

// Failure report naming `unit` and `path`, with optional extra lines of
// diagnosis (record number, the platform's reason).
[[noreturn]] void fail_report_for(Report report, int unit, std::string_view path, std::string_view detail = {});

// The reason text of a platform error, for the diagnosis lines.
std::string reason_text(std::error_code error);

// Platform specifics (platform.cpp): console streams in binary mode so that
// CR LF is written once and read as it stands.
void prepare_console_streams();

// `name` made absolute against the current directory, in the platform's own
// form (with a drive and backslashes on Windows).
std::string absolute_name(std::string_view name);

// The reason to report for a refused open of `name`: the platform's error,
// made as precise as Linux's where the C runtime is vaguer (on Windows an
// over-long name, a missing drive and a folder come as ENOENT or EACCES).
std::error_code open_refusal_reason(std::error_code error, const std::string& name);

}  // namespace freefmt::detail
