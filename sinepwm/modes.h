// The modes of a run of sinepwm, chosen on its command line: the modulation
// index, the bridge (a bipolar or a unipolar full bridge, or three legs, with
// or without a third harmonic in the references) and the sampling of the
// references.
#pragma once

#include <string>

#include "freefmt/command_line.h"

namespace sinepwm {

enum class Bridge { bipolar, unipolar, three_legs };

struct Modes {
  double mod_index = 1.0;
  Bridge bridge = Bridge::bipolar;
  bool third_harmonic = false;
  bool regular_sampling = false;
  bool shown = false;  // an option was given: the modes line is printed
};

// The modes of the command line, each checked; returns only when they are
// sound (--help, --version and every refusal end the run, before any file is
// touched).
Modes read_modes(int argc, const char* const* argv, const freefmt::ProgramText& program);

// The console line naming every mode in force, defaults included, with the
// effective index (a leg's fundamental relative to the largest a pulse width
// could give); it begins with one blank, as the free-format lines do.
std::string modes_line(const Modes& modes, const double& effective_index);

}  // namespace sinepwm
