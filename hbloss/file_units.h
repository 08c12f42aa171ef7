// The files the calculator reads and writes, by number, and the fixed-width
// texts it reads from the console and the control file.
#pragma once

#include <array>

namespace hbloss {

// Fixed-width, blank-filled texts: the console answers and the data file
// name, and a line of the control file.
using Text68 = std::array<char, 68>;
using Text168 = std::array<char, 168>;

inline constexpr int control_unit = 81;  // input.txt (`iui`)
inline constexpr int data_unit = 192;    // the exported simulation table
inline constexpr int runs_unit = 193;    // the results of a stepped table's runs, <data file>.runs.csv

}  // namespace hbloss
