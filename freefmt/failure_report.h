// Internal to freefmt: the failure report of the file operations, which name
// the file and give lines of diagnosis.
#pragma once

#include <string_view>

#include "freefmt/report.h"

namespace freefmt::detail {

// Failure report naming `unit` and `path`, with optional extra lines of
// diagnosis (record number, the platform's reason).
[[noreturn]] void fail_report_for(Report report, int unit, std::string_view path, std::string_view detail = {});

}  // namespace freefmt::detail
