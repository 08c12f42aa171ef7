// --help, -h, --version, and the refusal of any other argument.
#include "freefmt/command_line.h"

#include <cstdio>
#include <string>

#include "freefmt/files.h"
#include "freefmt/platform.h"
#include "freefmt/run_end.h"
#include "freefmt/write.h"

namespace freefmt {
namespace {

constexpr int usage_fault_status = 2;

void write_usage_on_console(std::string_view usage) {
  while (!usage.empty()) {
    std::size_t end = usage.find('\n');
    if (end == std::string_view::npos) end = usage.size();
    write_text_line(console_output, usage.substr(0, end));
    usage.remove_prefix(end == usage.size() ? end : end + 1);
  }
}

[[noreturn]] void refuse(const ProgramText& program, std::string_view fault) {
  std::string text = std::string(program.name) + ": " + std::string(fault) + "\r\n";
  for (char c : program.usage) {
    if (c == '\n') text += '\r';
    text += c;
  }
  // Binary like stdout, so that each line ends with one CR LF on Windows too.
  detail::prepare_console_streams();
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
  stop_with_status(usage_fault_status);
}

}  // namespace

void answer_arguments(int argc, const char* const* argv, const ProgramText& program) {
  if (argc <= 1) return;
  if (argc > 2) refuse(program, "takes at most one argument");
  const std::string_view argument = argv[1];
  if (argument == "--help" || argument == "-h") {
    write_usage_on_console(program.usage);
    normal_end();
  }
  if (argument == "--version") {
    write_text_line(console_output, std::string(program.name) + " " + std::string(program.version));
    normal_end();
  }
  refuse(program, "unknown argument \"" + std::string(argument) + "\"");
}

}  // namespace freefmt
