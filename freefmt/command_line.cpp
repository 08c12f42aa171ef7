// The options of both programs, --help, -h, --version, and the refusals.
#include "freefmt/command_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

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
bool answered_alone(std::string_view argument) { return is_help(argument) || argument == "--version"; }

// Digits only, at most 2147483647: no sign, no point, no exponent.
std::optional<std::int32_t> integer_value(std::string_view text) {
  constexpr std::int64_t largest = 2147483647;
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > largest) return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

// Checks the value of `given` against its kind and fills it in.
void take_value(const ProgramText& program, const OptionSpec& spec, GivenOption& given) {
  switch (spec.kind) {
    case OptionKind::flag:
    case OptionKind::word:
      return;
    case OptionKind::real: {
      const std::optional<double> x = number_value(given.text);
      if (!x || !std::isfinite(*x)) refuse_arguments(program, given.typed + " is not one finite number");
      given.real = *x;
      return;
    }
    case OptionKind::integer: {
      const std::optional<std::int32_t> n = integer_value(given.text);
      if (!n) refuse_arguments(program, given.typed + " is not a whole number (digits only, at most 2147483647)");
      given.integer = *n;
      return;
    }
  }
}

}  // namespace

const GivenOption* GivenOptions::find(std::string_view name) const {
  const auto it = std::find_if(options_.begin(), options_.end(), [&](const GivenOption& o) { return o.name == name; });
  return it == options_.end() ? nullptr : &*it;
}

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

GivenOptions read_arguments(int argc, const char* const* argv, const ProgramText& program,
                            std::span<const OptionSpec> options) {
  const std::span<const char* const> arguments(argv + std::min(argc, 1),
                                               static_cast<std::size_t>(std::max(argc - 1, 0)));
  if (arguments.size() == 1 && is_help(arguments[0])) {
    write_usage_on_console(program.usage);
    normal_end();
  }
  if (arguments.size() == 1 && std::string_view(arguments[0]) == "--version") {
    write_text_line(console_output, std::string(program.name) + " " + std::string(program.version));
    normal_end();
  }

  std::vector<GivenOption> given;
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const std::string_view argument = arguments[k];
    if (answered_alone(argument)) refuse_arguments(program, std::string(argument) + " stands alone");
    const std::size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    const auto spec = std::find_if(options.begin(), options.end(), [&](const OptionSpec& s) { return s.name == name; });
    if (!name.starts_with("--") || spec == options.end()) {
      refuse_arguments(program, "unknown argument \"" + std::string(argument) + "\"");
    }
    GivenOption option{spec->name, std::string(argument), {}};
    if (std::any_of(given.begin(), given.end(), [&](const GivenOption& o) { return o.name == spec->name; })) {
      refuse_arguments(program, std::string(spec->name) + " is given more than once");
    }
    if (spec->kind == OptionKind::flag) {
      if (equals != std::string_view::npos) {
        refuse_arguments(program, option.typed + " is refused: " + std::string(spec->name) + " takes no value");
      }
    } else if (equals != std::string_view::npos) {
      option.text = argument.substr(equals + 1);
    } else if (k + 1 < arguments.size()) {
      // The next argument is the value, whatever it begins with.
      option.text = arguments[++k];
      option.typed += ' ';
      option.typed += option.text;
    } else {
      refuse_arguments(program, option.typed + " needs a value");
    }
    take_value(program, *spec, option);
    given.push_back(std::move(option));
  }
  return GivenOptions(std::move(given));
}

void answer_arguments(int argc, const char* const* argv, const ProgramText& program) {
  read_arguments(argc, argv, program, {});
}

}  // namespace freefmt
