// The programs' command line. Without arguments a program runs as usual;
// --help, -h and --version are answered on the console, a program's own
// options are read from a table it declares, and anything else is refused,
// all before the program touches any file.
#pragma once

#include <cstdint>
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

// What an option takes: nothing (a flag), a real as the input files spell
// numbers (finite), a 32-bit integer in digits alone, or a word.
enum class OptionKind { flag, real, integer, word };

// One option of a program, given as --name, --name VALUE or --name=VALUE.
struct OptionRule {
  std::string_view name;  // with its two dashes: "--mod-index"
  OptionKind kind;
};

// What the command line gave for one option.
struct OptionValue {
  bool given = false;
  std::string typed;         // the option as typed, for messages: "--legs 4", "--legs=4", "--unipolar"
  std::string_view text;     // the value as typed (empty for a flag)
  double real = 0.0;         // OptionKind::real
  std::int32_t integer = 0;  // OptionKind::integer
};

// Returns only when there is no argument. --help or -h writes the usage text
// on stdout and --version "<name> <version>", both ending the run with exit
// status 0. Any other argument, or more than one, writes a line naming the
// fault and the usage text on stderr and ends the run with exit status 2.
// Every line written ends with CR LF, as every record of the programs does.
void answer_arguments(int argc, const char* const* argv, const ProgramText& program);

// The command line of a program with options: one value for each entry of
// `options`, in the same order. --help, -h and --version stand alone as
// above. Each option comes at most once, in any order, spelt out whole; the
// argument after an option that takes a value is that value whatever it
// begins with. A fault (an unknown argument, a missing or malformed value, a
// flag given a value, a repeated option, --help with other arguments) is
// refused as refuse_arguments does, naming the option as typed.
std::vector<OptionValue> read_options(int argc, const char* const* argv, const ProgramText& program,
                                      std::span<const OptionRule> options);

// Writes "<name>: <fault>" and the usage text on stderr and ends the run with
// exit status 2: for the program's own checks of its options' values, which
// come before it touches any file.
[[noreturn]] void refuse_arguments(const ProgramText& program, std::string_view fault);

}  // namespace freefmt
