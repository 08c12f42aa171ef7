// The programs' command line. Without arguments a program runs as usual;
// --help, -h and --version are answered on the console, and anything else is
// refused, all before the program touches any file.
#pragma once

#include <string_view>

namespace freefmt {

struct ProgramText {
  std::string_view name;     // as the user types it: "hbloss"
  std::string_view version;  // the project's version: "1.0"
  std::string_view usage;    // lines separated by LF, the last one ending with LF
};

// Returns only when there is no argument. --help or -h writes the usage text
// on stdout and --version "<name> <version>", both ending the run with exit
// status 0. Any other argument, or more than one, writes a line naming the
// fault and the usage text on stderr and ends the run with exit status 2.
// Every line written ends with CR LF, as every record of the programs does.
void answer_arguments(int argc, const char* const* argv, const ProgramText& program);

}  // namespace freefmt
