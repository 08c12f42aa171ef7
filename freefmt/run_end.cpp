// Normal end, plain stop, the programs' own stops and failure reports.
#include "freefmt/run_end.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>
#include <string>

#include "freefmt/exit_hook.h"
#include "freefmt/failure_report.h"
#include "freefmt/file_table.h"

namespace freefmt {
namespace {

// The active routines, outermost first. Fixed room: a traceback is help, not
// a record of everything, and must never allocate on the way out.
constexpr std::size_t max_routines = 64;
std::array<detail::RoutineName, max_routines> active_routines;
std::size_t routine_depth = 0;
std::string program_image = "program";
detail::ExitHook exit_hook = nullptr;
MemoryDiagnosis memory_diagnosis = nullptr;

// Set aside at the start of the run and given back when an allocation fails,
// so that the report can still be made.
constexpr std::size_t report_reserve_size = 1 << 16;
std::unique_ptr<char[]> report_reserve;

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
    case insufficient_virtual_memory:
      return "insufficient virtual memory";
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

// The report: its first line, the lines of diagnosis and the traceback of
// `routines` (outermost first). A block write that failed before it, not
// reported yet, is reported in its place.
[[noreturn]] void print_report_and_end(Report report, std::string_view first_line_end, std::string_view detail,
                                       std::span<const detail::RoutineName> routines) {
  detail::settle_output();
  std::string text = "runerr: severe (" + std::to_string(static_cast<int>(report)) + "): " + message_text(report) +
                     std::string(first_line_end) + "\r\n";
  if (!detail.empty()) text += std::string(detail) + "\r\n";
  text += "Image            Routine          Source\r\n";
  for (std::size_t i = routines.size(); i-- > 0;) {
    std::string line = program_image;
    line.resize(std::max<std::size_t>(line.size() + 1, 17), ' ');
    line += routines[i].routine;
    line.resize(std::max<std::size_t>(line.size() + 1, 34), ' ');
    line += routines[i].source;
    text += line + "\r\n";
  }
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
  end_process(static_cast<int>(report), false);
}

std::span<const detail::RoutineName> routines_now() {
  return std::span<const detail::RoutineName>(active_routines).first(std::min(routine_depth, max_routines));
}

// The new-handler: called by operator new when it finds no memory.
void out_of_memory() {
  static bool reporting = false;
  if (reporting) {
    // Even the reserve did not suffice: the first line alone, made without
    // memory, and the files closed by the system.
    static constexpr char line[] = "runerr: severe (41): insufficient virtual memory\r\n";
    std::fwrite(line, 1, sizeof line - 1, stderr);
    std::_Exit(static_cast<int>(insufficient_virtual_memory));
  }
  reporting = true;
  report_reserve.reset();
  std::string detail;
  if (const detail::OpenFile* file = detail::file_being_read()) {
    detail = "while reading record " + std::to_string(file->records_read + 1) + " of unit " +
             std::to_string(file->unit) + ", file " + file->path;
  }
  if (memory_diagnosis != nullptr) {
    std::string own = memory_diagnosis();
    if (!own.empty()) detail += (detail.empty() ? "" : "\r\n") + own;
  }
  print_report_and_end(insufficient_virtual_memory, "", detail, routines_now());
}

}  // namespace

void set_memory_diagnosis(MemoryDiagnosis diagnosis) { memory_diagnosis = diagnosis; }

void set_program_image(std::string_view image) { program_image = image; }

ActiveRoutine::ActiveRoutine(const char* routine, const char* source) noexcept {
  if (routine_depth < max_routines) active_routines[routine_depth] = {routine, source};
  ++routine_depth;
}

ActiveRoutine::~ActiveRoutine() { --routine_depth; }

void normal_end() { end_process(0, true); }

void plain_stop() { end_process(0, true); }

void stop_with_status(int status) { end_process(status, true); }

void fail_report(Report report, int unit) { fail_report_with(report, unit, {}); }

void fail_report_with(Report report, int unit, std::string_view diagnosis) {
  detail::OpenFile* f = detail::find_file(unit);
  detail::fail_report_for(report, unit, f != nullptr ? std::string_view(f->path) : "(unit not open)", diagnosis);
}

namespace detail {

void set_exit_hook(ExitHook hook) { exit_hook = hook; }

void fail_report_for(Report report, int unit, std::string_view path, std::string_view detail) {
  print_report_and_end(report, ", unit " + std::to_string(unit) + ", file " + std::string(path), detail,
                       routines_now());
}

void fail_report_for(Report report, int unit, std::string_view path, std::string_view detail,
                     const Traceback& as_then) {
  print_report_and_end(report, ", unit " + std::to_string(unit) + ", file " + std::string(path), detail, as_then);
}

void save_traceback(Traceback& traceback) {
  const auto now = routines_now();
  traceback.assign(now.begin(), now.end());
}

void report_allocation_failures() {
  report_reserve = std::make_unique<char[]>(report_reserve_size);
  std::set_new_handler(out_of_memory);
}

}  // namespace detail
}  // namespace freefmt
