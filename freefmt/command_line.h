// The programs' command line, one rule for both: GNU-style long options
// (--name VALUE or --name=VALUE, in any order, each at most once, no
// abbreviations), and --help, -h and --version, which stand alone. Every
// answer and every refusal comes before the program touches any file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace freefmt {

struct ProgramText {
  std::string_view name;     // as the user types it: "hbloss"
  std::string_view version;  // the project's version: "1.0"
  std::string_view usage;    // lines separated by LF, the last one ending with LF
};

// What an option's value must be.
enum class OptionKind {
  flag,     // no value: --currents
  real,     // one finite number as the input files spell numbers (1.5e-3, 1.5d-3, 2.e-6)
  integer,  // digits only, at most 2147483647
  word,     // any text; the program checks it
};

struct OptionSpec {
  std::string_view name;  // with its dashes: "--end"
  OptionKind kind;
};

// An option as the command line gave it.
struct GivenOption {
  std::string_view name;     // the spec's name
  std::string typed;         // as typed, for refusals: "--end 2e-3" or "--end=2e-3"
  std::string_view text;     // the value as typed (empty for a flag)
  double real = 0.0;         // OptionKind::real
  std::int32_t integer = 0;  // OptionKind::integer
};

class GivenOptions {
 public:
  explicit GivenOptions(std::vector<GivenOption> options) : options_(std::move(options)) {}
  // The option of that name, when given.
  const GivenOption* find(std::string_view name) const;
  bool has(std::string_view name) const { return find(name) != nullptr; }
  bool empty() const { return options_.empty(); }

 private:
  std::vector<GivenOption> options_;
};

// Reads the arguments against the program's options. --help or -h writes the
// usage text on stdout and --version "<name> <version>", each ending the run
// with exit status 0 (given with any other argument, they are refused). An
// unknown argument, an option given twice, a value missing, refused by its
// kind or given to a flag: refused. Returns the options given (none without
// arguments).
GivenOptions read_arguments(int argc, const char* const* argv, const ProgramText& program,
                            std::span<const OptionSpec> options);

// A program's own refusal of what read_arguments accepted (a value out of its
// range, two options that conflict): the line "<name>: <fault>" and the usage
// text on stderr, exit status 2. Every line ends with CR LF.
[[noreturn]] void refuse_arguments(const ProgramText& program, std::string_view fault);

// read_arguments for a program without options: it returns only when there
// is no argument.
void answer_arguments(int argc, const char* const* argv, const ProgramText& program);

}  // namespace freefmt
