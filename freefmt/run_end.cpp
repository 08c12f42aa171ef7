// Normal end, plain stop, the programs' own stops and failure reports.
#include "freefmt/run_end.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "freefmt/exit_hook.h"
#include "freefmt/failure_report.h"
#include "freefmt/file_table.h"

namespace freefmt {
namespace {

struct Routine {
  const char* name;
  const char* source;
};

// The active routines, outermost first. Fixed room: a traceback is help, not
// a record of everything, and must never allocate on the way out.
constexpr std::size_t max_routines = 64;
std::array<Routine, max_routines> active_routines;
std::size_t routine_depth = 0;
std::string program_image = "program";
detail::ExitHook exit_hook = nullptr;

const char* message_text(Report report) {
  switch (report) {
    case permission_denied:
      return "permission to access file denied";
    case end_of_file_during_read:
      return "end-of-file during read";
    case file_not_found:
      return "file not found";
    case open_failure:
      return "open failure";
    case error_during_write:
      return "error during write";
    case error_during_read:
      return "error during read";
    case no_such_device:
      return "no such device";
    case file_name_error:
      return "file name specification error";
    case syntax_error:
      return "free-format I/O syntax error";
    case input_conversion_error:
      return "input conversion error";
  }
  return "unknown failure";
}

[[noreturn]] void end_process(int status, bool report_errors) {
  detail::close_all_files(report_errors);
  if (exit_hook != nullptr) exit_hook(status);
  std::exit(status);
}

}  // namespace

void set_program_image(std::string_view image) { program_image = image; }

ActiveRoutine::ActiveRoutine(const char* routine, const char* source) noexcept {
  if (routine_depth < max_routines) active_routines[routine_depth] = {routine, source};
  ++routine_depth;
}

ActiveRoutine::~ActiveRoutine() { --routine_depth; }

void normal_end() { end_process(0, true); }

void plain_stop() { end_process(0, true); }

void stop_with_status(int status) { end_process(status, true); }

void fail_report(Report report, int unit) {
  detail::OpenFile* f = detail::find_file(unit);
  detail::fail_report_for(report, unit, f != nullptr ? std::string_view(f->path) : "(unit not open)");
}

namespace detail {

void set_exit_hook(ExitHook hook) { exit_hook = hook; }

void fail_report_for(Report report, int unit, std::string_view path, std::string_view detail) {
  std::string text = "runerr: severe (" + std::to_string(static_cast<int>(report)) + "): " + message_text(report) +
                     ", unit " + std::to_string(unit) + ", file " + std::string(path) + "\r\n";
  if (!detail.empty()) text += std::string(detail) + "\r\n";
  text += "Image            Routine          Source\r\n";
  for (std::size_t i = std::min(routine_depth, max_routines); i-- > 0;) {
    std::string line = program_image;
    line.resize(std::max<std::size_t>(line.size() + 1, 17), ' ');
    line += active_routines[i].name;
    line.resize(std::max<std::size_t>(line.size() + 1, 34), ' ');
    line += active_routines[i].source;
    text += line + "\r\n";
  }
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
  end_process(static_cast<int>(report), false);
}

}  // namespace detail
}  // namespace freefmt
