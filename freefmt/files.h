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

// Opens `name` (trimmed and made absolute as above) to be written whole, for
// a file the program only writes, such as a results file: the records go to
// a new file in the same folder, which takes the name only when close_file
// closes it, replacing whatever had the name (a link of that name is
// replaced, never followed, and what it pointed to stays as it was). Until
// then a file of that name stays as it was; a run that ends in a failure
// report removes the new file. A name that is a folder, a named pipe or a
// device ends the run with report 30; a new file that cannot be made, with
// the report of a refused open (9 for permission denied).
void open_whole_file(int unit, std::string_view name);

// As open_whole_file, but false where the new file cannot be made (nothing
// is opened then); a name that is a folder, a named pipe or a device still
// ends the run with report 30.
bool try_open_whole_file(int unit, std::string_view name);

// Ends the run with report 30, as open_whole_file would, when `name` is a
// folder, a named pipe or a device: a check before the work whose results
// are to go there.
void check_whole_file_name(int unit, std::string_view name);

// Opens `name` (trimmed and made absolute as above) for reading only, when it
// is a regular file this run may read: a missing file is not created, and a
// missing one, a folder, a named pipe, a device or a file whose reading is
// refused give false. Any other refusal ends the run with the report
// open_file gives.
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
