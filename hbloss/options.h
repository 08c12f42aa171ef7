// The calculator's command-line options.
#pragma once

#include "freefmt/command_line.h"
#include "hbloss/measurements.h"

namespace hbloss {

// Reads the arguments (answering --help, -h and --version): the measurements
// asked for, none without arguments. A value out of its range or two options
// that need each other given alone are refused with exit status 2.
Measurements read_options(int argc, const char* const* argv, const freefmt::ProgramText& program);

}  // namespace hbloss
