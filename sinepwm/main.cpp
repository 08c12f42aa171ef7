// sinepwm: writes the gate-drive waveforms of sinusoidal pulse-width
// modulation for a full bridge, from the parameters in input_fullbr.txt.
#include <string_view>

#include "freefmt/command_line.h"
#include "freefmt/run_end.h"
#include "sinepwm/sine_modulation.h"

namespace {

// The text of --help, and of the refusal of any other argument.
constexpr std::string_view usage =
    "Usage: sinepwm           (in the folder that holds input_fullbr.txt)\n"
    "       sinepwm --help | -h | --version\n"
    "\n"
    "Writes sinusoidal-PWM gate-drive waveforms for a full bridge of two\n"
    "half-bridges a and b as piecewise-linear point files for the circuit\n"
    "simulator. Reads input_fullbr.txt: eight records, each beginning with one\n"
    "value (vmax, deadt, t_rf, freq_ac, phi0_deg, freq, num_cyc, t_dp; a record\n"
    "holding only a comma keeps the default). Writes ahi.txt, alo.txt, bhi.txt and\n"
    "blo.txt, replacing their old content, and with t_dp above 0 also alo1.txt,\n"
    "alo2.txt, ahi1.txt, ahi2.txt, blo1.txt, blo2.txt, bhi1.txt and bhi2.txt.\n"
    "A missing input_fullbr.txt is created empty and then reported.\n"
    "\n"
    "Console: press Enter to generate the waveforms.\n"
    "\n"
    "Exit status: 0 done; 1 a parameter out of its bounds (named on stdout, no\n"
    "waveform file touched) or no intercept with the sine reference; 2 an unknown\n"
    "argument; 9, 24, 29, 30, 38, 39, 41, 42, 43, 59 or 64 a file that cannot be\n"
    "opened, read or written, a value in it that is not a number, or no memory\n"
    "left: stderr holds the report \"runerr: severe (N): ...\" naming the file, and\n"
    "N is the exit status.\n"
    "\n"
    "Full manual: man sinepwm (on Windows: README.txt beside the program)\n";

constexpr freefmt::ProgramText program{"sinepwm", HALFBRIDGE_TOOLS_VERSION, usage};

}  // namespace

int main(int argc, char** argv) {
  freefmt::answer_arguments(argc, argv, program);
  freefmt::set_program_image("sinepwm");
  sinepwm::run();
  freefmt::normal_end();
}
