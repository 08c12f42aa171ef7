// --help, -h, --version, a program's own options, and the refusal of any
// other argument.
#include "freefmt/command_line.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "freefmt/files.h"
#include "freefmt/platform.h"
#include "freefmt/read.h"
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

bool is_help(std::string_view argument) { return argument == "--help" || argument == "-h"; }

// --help, -h or --version given alone: answered, and the run ends.
[[noreturn]] void answer_alone(std::string_view argument, const ProgramText& program) {
  if (is_help(argument)) {
    write_usage_on_console(program.usage);
  } else {
    write_text_line(console_output, std::string(program.name) + " " + std::string(program.version));
  }
  normal_end();
}

// Digits alone, without a sign or a leading zero, up to the largest 32-bit
// integer.
bool read_integer(std::string_view text, std::int32_t& value) {
  if (text.empty() || text.size() > 10 || (text[0] == '0' && text.size() > 1)) return false;
  std::int64_t x = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    x = x * 10 + (c - '0');
  }
  if (x > 2147483647) return false;
  value = static_cast<std::int32_t>(x);
  return true;
}

// Converts the value of `rule` into `value`, or refuses it.
void take_value(const ProgramText& program, const OptionRule& rule, OptionValue& value) {
  switch (rule.kind) {
    case OptionKind::flag:
    case OptionKind::word:
      return;
    case OptionKind::real:
      // As the input files spell a number, but without the simulator's own
      // spellings of not-a-number and infinity, which no option takes.
      if (convert_value(value.text, value.real, false) != Conversion::ok) {
        refuse_arguments(program, value.typed + " is not a number");
      }
      if (!std::isfinite(value.real)) refuse_arguments(program, value.typed + " is not a finite number");
      return;
    case OptionKind::integer:
      if (!read_integer(value.text, value.integer)) {
        refuse_arguments(program, value.typed +
                                      " is not an integer (digits alone, no sign or leading zero, at most "
                                      "2147483647)");
      }
      return;
  }
}

}  // namespace

void refuse_arguments(const ProgramText& program, std::string_view fault) {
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

void answer_arguments(int argc, const char* const* argv, const ProgramText& program) {
  if (argc <= 1) return;
  // A program without options takes --help, -h or --version alone.
  if (argc > 2) refuse_arguments(program, "takes at most one argument");
  const std::string_view argument = argv[1];
  if (is_help(argument) || argument == "--version") answer_alone(argument, program);
  refuse_arguments(program, "unknown argument \"" + std::string(argument) + "\"");
}

std::vector<OptionValue> read_options(int argc, const char* const* argv, const ProgramText& program,
                                      std::span<const OptionRule> options) {
  std::vector<OptionValue> values(options.size());
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const std::size_t equals = argument.starts_with("--") ? argument.find('=') : std::string_view::npos;
    const std::string_view name = argument.substr(0, equals);
    if (is_help(name) || name == "--version") {
      if (equals != std::string_view::npos) refuse_arguments(program, std::string(name) + " takes no value");
      if (argc > 2) refuse_arguments(program, std::string(name) + " stands alone, with no other argument");
      answer_alone(name, program);
    }
    std::size_t k = 0;
    while (k < options.size() && options[k].name != name) ++k;
    if (!argument.starts_with("--") || k == options.size()) {
      refuse_arguments(program, "unknown argument \"" + std::string(argument) + "\"");
    }
    const OptionRule& rule = options[k];
    OptionValue& value = values[k];
    if (value.given) refuse_arguments(program, std::string(name) + " is given more than once");
    value.given = true;
    if (rule.kind == OptionKind::flag) {
      if (equals != std::string_view::npos) refuse_arguments(program, std::string(name) + " takes no value");
      value.typed = name;
      continue;
    }
    if (equals != std::string_view::npos) {
      value.text = argument.substr(equals + 1);
      value.typed = argument;
    } else {
      if (i + 1 == argc) refuse_arguments(program, std::string(name) + " needs a value");
      value.text = argv[++i];
      value.typed = std::string(name) + " " + std::string(value.text);
    }
    take_value(program, rule, value);
  }
  return values;
}

}  // namespace freefmt
