// Internal to freefmt: the failure report of the file operations, which name
// the file and give lines of diagnosis.
#pragma once

#include <string_view>
#include <vector>

#include "freefmt/report.h"

namespace freefmt::detail {

// One active routine of a traceback: its name and its source's base name.
struct RoutineName {
  const char* routine;
  const char* source;
};

// The routines active at one moment, outermost first, for a report raised
// later on behalf of what was being done then.
using Traceback = std::vector<RoutineName>;

// The routines active now, into `traceback` (whose room is reused).
void save_traceback(Traceback& traceback);

// Failure report naming `unit` and `path`, with optional extra lines of
// diagnosis (record number, the platform's reason).
[[noreturn]] void fail_report_for(Report report, int unit, std::string_view path, std::string_view detail = {});

// The same, with the traceback of `as_then` in place of the routines active
// now.
[[noreturn]] void fail_report_for(Report report, int unit, std::string_view path, std::string_view detail,
                                  const Traceback& as_then);

// From the start of the run on, a failed allocation anywhere ends the run
// with report 41 (its memory for the report is set aside here).
void report_allocation_failures();

}  // namespace freefmt::detail
