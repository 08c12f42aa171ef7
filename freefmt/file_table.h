// Internal to freefmt: the table of open files shared by reading, writing,
// opening and the run end.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "freefmt/fields.h"
#include "freefmt/utf16.h"

namespace freefmt::detail {

// Output collects up to this many bytes before it goes to the stream.
inline constexpr std::size_t output_block = 1 << 16;
// The room of an output buffer: a block and the record that fills it (a
// longer record makes it grow).
inline constexpr std::size_t output_room = output_block + 1024;

struct OpenFile {
  int unit = 0;
  std::string path;             // absolute path, as failure reports show it
  std::FILE* stream = nullptr;  // nullptr until the first read or write of a named pipe or device
  std::string open_name;        // the name it is opened by then
  bool console = false;
  bool writable = false;
  bool closed_at_start = false;  // a console stream closed when the run started, now on the null device
  // Whether the open created the file (none of its name existed), and the
  // diagnosis the report of its end then gives at its first read.
  bool created = false;
  std::string created_diagnosis;

  // A file written whole: the new file the records go to, which takes
  // `whole_name` (as given, not made absolute) when it is closed in order.
  std::string new_file_name;
  std::string whole_name;

  // Reading: records are taken from [in_pos, in_end) of `in`, refilled in
  // large blocks; a record longer than the block makes the block grow (up to
  // the longest record), unless a text read passes over it.
  std::vector<char> in;
  std::size_t in_pos = 0;
  std::size_t in_end = 0;
  bool in_at_end = false;
  bool nothing_read_yet = true;  // for the byte-order mark at the start of a file
  // A file that begins with a UTF-16 byte-order mark is read as UTF-8: `in`
  // holds its records converted, in_end_offset counts the file's bytes that
  // went into them, and `utf16_pending` holds those read but not converted
  // yet (an odd byte, a high surrogate waiting for its low one).
  bool utf16 = false;
  ByteOrder utf16_order = ByteOrder::little;
  std::int64_t records_read = 0;
  std::uint64_t in_end_offset = 0;  // where in the file in[in_end] comes from
  std::size_t in_lines_end = 0;     // [in_pos, in_lines_end) is whole records, LFs included (0: not known)
  std::string long_record_start;    // the first characters of a record passed over in parts
  std::string utf16_pending;
  // The last free-format read's value that a comma and a digit follow at
  // once (empty: none), and its record.
  std::string decimal_comma_value;
  std::string decimal_comma_record;

  // Writing: records collect in `out` and go to the stream in large blocks
  // (at once for the console, so that a prompt shows before the next read).
  std::string out;
  bool cut_done = false;  // the old content was removed at the first record

  // The second fields of the E21.12E3 records: in a waveform file the
  // level, which takes two values (0 and the gate level) record after
  // record, so the fields of the last two distinct values are kept, each
  // with its value's bits; a new value replaces the one used less recently.
  struct KeptField {
    std::uint64_t bits = 0;  // of +0.0
    std::array<char, exponent_field_width> field = exponent_field(0.0);
  };
  std::array<KeptField, 2> second_fields;
  std::size_t last_second_used = 0;
};

// The open file under `unit`, or nullptr. Units 5 and 6 (the console) are
// always there.
OpenFile* find_file(int unit);

// Like find_file, but a unit that is not open ends the run with report 30.
OpenFile& file_for(int unit);

// Removes `unit` from the table after closing its stream; pending output is
// written first. With `report_errors` a refused write ends the run with
// report 38, otherwise it is ignored (the run is already ending). A file
// written whole takes its name only with `report_errors` and when every
// write went through; otherwise its new file is removed.
void release_file(int unit, bool report_errors);

// Closes every open file and writes out the console output.
void close_all_files(bool report_errors);

// The file whose records a read operation is taking, or nullptr between
// reads: the out-of-memory report names it.
OpenFile* file_being_read();
void set_file_being_read(OpenFile* file);

// Opens a named pipe or a device at its first read or write, for that alone.
// A refusal ends the run with the report of a refused open.
void open_when_used(OpenFile& file, bool for_writing);

// Sends pending output on: the console's to its stream at once, a file's as
// a block to the writer thread (block_writer.h), which writes the blocks of
// every file in the order they are handed over. A refusal ends the run with
// report 38, for a file at the first settle_output after the failed write.
void flush_output(OpenFile& file);

// Waits until every block handed to the writer thread is written. A write
// that failed ends the run with the report it would have ended it with when
// its block was handed over: each file's pending records, the traceback and
// the report as they were then. Called before everything else a user could
// observe: opening, closing, cutting or reading a file, console output, and
// every end of the run.
void settle_output();

}  // namespace freefmt::detail
