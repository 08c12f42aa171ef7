// Opening and closing files under their file numbers.
#pragma once

#include <string_view>

namespace freefmt {

// The console: always available, never opened or closed by the programs.
inline constexpr int console_input = 5;
inline constexpr int console_output = 6;

// Whether a file is locked against other runs while it is open.
enum class Lock { none, exclusive };

// Opens `name` (without its leading and trailing blanks, made absolute
// against the current directory) in open-or-create mode: an existing file is
// opened at its first record, a missing one is created empty. Writing starts
// at the beginning; the first record written cuts the old content. A refusal
// ends the run with report 29, 43, 9, 42 or 30. A named pipe or a device is
// opened only at its first read (for reading) or write (for writing).
//
// With Lock::exclusive the file is locked at its open until it is closed; a
// file another run holds locked ends the run with report 30, before anything
// is written to it.
void open_file(int unit, std::string_view name, Lock lock = Lock::none);

// Opens `name` (trimmed and made absolute as above) to be written from its
// start, in place of any file of that name: for files the program only
// writes, such as a results file. Any refusal ends the run with report 30.
void open_output_file(int unit, std::string_view name);

// Opens `name` as open_file does, but only when the file exists, and for
// reading only: a missing file is not created, and the result is false. Any
// other refusal ends the run with the report open_file gives.
bool open_existing(int unit, std::string_view name);

// The diagnosis line of the end-of-file report when the first read of `unit`
// finds nothing because its open created the file (none of its name
// existed), in place of "the file of unit N holds no record": what the user
// may have got wrong.
void set_created_diagnosis(int unit, std::string_view diagnosis);

// That diagnosis for the programs' own input files, whose examples ship with
// them (installed in share/halfbridge-tools/examples, beside the programs in
// the Windows bundle).
inline constexpr std::string_view created_input_file_diagnosis =
    "the file did not exist and was created empty: copy the example from share/halfbridge-tools/examples "
    "(on Windows, from the programs' folder)";

// Whether `name` (without its leading and trailing blanks, as open_file
// takes it) names something that exists: a file, a folder, a device. Nothing
// is opened or created.
bool names_a_file(std::string_view name);

// Writes out what is pending and releases the file number. Closing a number
// that is not open does nothing.
void close_file(int unit);

}  // namespace freefmt
