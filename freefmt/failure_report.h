// Internal to freefmt: the failure report of the file operations, which name
// the file and give lines of diagnosis.
#pragma once

#include <string_view>

#include "freefmt/report.h"

namespace freefmt::detail {

// Failure report naming `unit` and `path`, with optional extra lines of
// diagnosis (record number, the platform's reason).
[[noreturn]] void fail_report_for(Report report, int unit, std::string_view path, std::string_view detail = {});

// From the start of the run on, a failed allocation anywhere ends the run
// with report 41 (its memory for the report is set aside here).
void report_allocation_failures();

}  // namespace freefmt::detail
