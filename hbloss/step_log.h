// The step lines of a stepped raw file's runs. The raw file holds no step
// values; LTspice writes them to the log beside it (the same base name with
// .log), one ".step vin=1 r1=1000" line per run, in UTF-16LE, UTF-8 or an
// 8-bit code page depending on the version.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace hbloss {

inline constexpr int log_unit = 194;  // <raw file's base name>.log, read only when it exists

// `raw_name` with its extension (if any) replaced by ".log".
std::string log_name_for(std::string_view raw_name);

// What follows ".step " on each line of the log beginning with it, in UTF-8,
// without blanks, TABs or CRs at its end. No log, no such line: an empty list.
std::vector<std::string> read_step_lines(std::string_view log_name);

// The text of the step line of run `run` (from 1) of `runs`: the log's
// ".step" values when it holds one line per run, else the run number alone:
// "Step Information: vin=1 r1=1000  (Run: 1/4)", "Step Information: (Run: 1/4)".
std::string step_text(const std::vector<std::string>& log_steps, std::size_t run, std::size_t runs);

}  // namespace hbloss
