// sinepwm: writes the gate-drive waveforms of sinusoidal pulse-width
// modulation for a full bridge or three legs, from the parameters in
// input_fullbr.txt and the modes of its command line.
#include <string_view>

#include "freefmt/command_line.h"
#include "freefmt/run_end.h"
#include "sinepwm/modes.h"
#include "sinepwm/sine_modulation.h"

namespace {

// The text of --help, and of every refusal of the command line.
constexpr std::string_view usage =
    "Usage: sinepwm [OPTION]...  (in the folder that holds input_fullbr.txt)\n"
    "       sinepwm --help | -h | --version\n"
    "\n"
    "Writes sinusoidal-PWM gate-drive waveforms as piecewise-linear point files\n"
    "for the circuit simulator: for a full bridge of two half-bridges a and b,\n"
    "or three half-bridges a, b and c. Reads input_fullbr.txt: eight records,\n"
    "each beginning with one value (vmax, deadt, t_rf, freq_ac, phi0_deg, freq,\n"
    "num_cyc, t_dp; a record holding only a comma keeps the default). Writes\n"
    "ahi.txt, alo.txt, bhi.txt and blo.txt (and chi.txt, clo.txt with three\n"
    "legs), replacing their old content, and with t_dp above 0 also the dead-time\n"
    "pulse files alo1.txt, alo2.txt, ahi1.txt, ahi2.txt, blo1.txt, ... (clo1.txt,\n"
    "clo2.txt, chi1.txt, chi2.txt with three legs). A missing input_fullbr.txt is\n"
    "created empty and then reported.\n"
    "\n"
    "Options (each at most once, in any order; --name VALUE or --name=VALUE):\n"
    "  --mod-index M     modulation index, 0.001 to 1 (to 2/sqrt(3) with\n"
    "                    --third-harmonic; default 1): the reference is\n"
    "                    vmax/2 + M*vmax/2*sin(phi) inside the same carrier\n"
    "  --unipolar        unipolar full bridge: b's reference is\n"
    "                    vmax/2 - M*vmax/2*sin(phi), b's waveforms its own\n"
    "                    (default: bipolar, b is a crossed over)\n"
    "  --legs N          2 (the full bridge, default) or 3: three legs a, b, c\n"
    "                    with phases phi0_deg, phi0_deg-120, phi0_deg-240\n"
    "  --third-harmonic  with --legs 3: each reference is\n"
    "                    vmax/2 + M*vmax/2*(sin(phi) + sin(3*phi)/6)\n"
    "  --sampling S      natural (default: where the carrier meets the reference)\n"
    "                    or regular (the reference taken at each carrier peak and\n"
    "                    held: width = (r - y10)/(y20 - y10))\n"
    "With an option, a line \"Modes: ...\" names the modes and the effective index\n"
    "M*vmax/(y20 - y10), the carrier spanning y10 to y20.\n"
    "\n"
    "Console: press Enter to generate the waveforms.\n"
    "\n"
    "Exit status: 0 done; 1 a parameter out of its bounds (named on stdout, no\n"
    "waveform file touched) or no intercept with the sine reference; 2 an unknown\n"
    "argument or an option refused; 9, 24, 29, 30, 38, 39, 41, 42, 43, 59 or 64 a\n"
    "file that cannot be opened, read or written, a value in it that is not a\n"
    "number, or no memory left: stderr holds the report \"runerr: severe (N): ...\"\n"
    "naming the file, and N is the exit status.\n"
    "\n"
    "Full manual: man sinepwm (on Windows: README.txt beside the program)\n";

// The one bundle of name, version and usage text that read_modes takes. It hands the bundle on
// both to the option reader and to its own refusals, so a bad value found by either is reported
// with the same text. The usage view points at a string literal, which lives as long as the
// process, so the bundle can be passed by reference anywhere.
constexpr freefmt::ProgramText program{"sinepwm", HALFBRIDGE_TOOLS_VERSION, usage};

}  // namespace

// The order matters: the command line is settled first, so a refused option ends the run while the
// waveform files still hold their old content. With no return statement here, the exit status
// would be 0 if the last call came back.
int main(int argc, char** argv) {
  // Returns only with modes that passed every check, so nothing after this line tests them again.
  // --help and --version end the run inside this call.
  const sinepwm::Modes modes = sinepwm::read_modes(argc, argv, program);
  // Comes before run, so the name is already in place for whatever freefmt does while the files
  // are read and written.
  freefmt::set_program_image("sinepwm");
  // No result is looked at: a failure has to end the process inside this call, since coming back
  // from it counts as success.
  sinepwm::run(modes);
  freefmt::normal_end();
}
