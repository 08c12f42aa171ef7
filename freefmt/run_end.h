// Every way a run ends: normal end, plain stop and failure report. Each one
// closes every open file first, so every record written before stays in it.
#pragma once

#include <string>
#include <string_view>

#include "freefmt/report.h"

namespace freefmt {

// The program's name, shown in the traceback of a failure report.
void set_program_image(std::string_view image);

// Marks a routine as active for the traceback of a failure report while the
// object lives. Routine and source names must outlive the object.
class ActiveRoutine {
 public:
  ActiveRoutine(const char* routine, const char* source) noexcept;
  ~ActiveRoutine();
  ActiveRoutine(const ActiveRoutine&) = delete;
  ActiveRoutine& operator=(const ActiveRoutine&) = delete;
};

// A line of the program's own for the out-of-memory report (report 41), for
// instance how much it holds. Called once, when an allocation has failed: it
// should need little memory itself. An empty text adds no line.
using MemoryDiagnosis = std::string (*)();
void set_memory_diagnosis(MemoryDiagnosis diagnosis);

// The main program's end: exit status 0.
[[noreturn]] void normal_end();

// Ends the run with no text and exit status 0.
[[noreturn]] void plain_stop();

// A stop the program decides on itself after printing its own lines: no
// further text, exit status `status`.
[[noreturn]] void stop_with_status(int status);

// Prints the failure report for `unit` (first line on stderr:
// "runerr: severe (N): " and the catalogue text) and ends the run with
// exit status `report`.
[[noreturn]] void fail_report(Report report, int unit);

// The same, with the diagnosis line `diagnosis` (what was expected where)
// following the report's first line.
[[noreturn]] void fail_report_with(Report report, int unit, std::string_view diagnosis);

}  // namespace freefmt
