// hbloss: the half-bridge loss calculator.
#include <string_view>

#include "freefmt/command_line.h"
#include "freefmt/run_end.h"
#include "hbloss/llcloop.h"
#include "hbloss/options.h"

namespace {

// The text of --help, and of a refusal of the arguments.
constexpr std::string_view usage =
    "Usage: hbloss [OPTION]...  (in the folder that holds input.txt)\n"
    "       hbloss --help | -h | --version\n"
    "\n"
    "Prints the switch losses of a half-bridge from the transient table exported\n"
    "by the circuit simulator. Reads input.txt (line 1: the table's file name;\n"
    "line 2: the averaging start time in seconds; then \"#\" remarks or blank lines;\n"
    "then the labels line, by position \"time V_bus V_sw V_load I_hi I_lo I_load\"\n"
    "or by trace name \"V_sw=V(nsw) V_bus=V(nbus) ...\") and the table it names.\n"
    "The table may be the simulator's own .raw file (LTspice, ngspice), read as\n"
    "it stands, with the step values of a sweep from the .log beside it.\n"
    "A stepped table is reported run by run, and the runs also go to\n"
    "<table>.runs.csv beside it. A missing input.txt or table is created empty\n"
    "and then reported.\n"
    "\n"
    "Options (--name VALUE or --name=VALUE, in any order, each at most once;\n"
    "a time or frequency is one number as input.txt spells it, e.g. 1.5e-3):\n"
    "  --end T             the window ends at T seconds (after the start time);\n"
    "                      a run that ends before T is averaged to its end\n"
    "  --periods N         with --frequency F: the window is the last N whole\n"
    "  --frequency F       periods of F hertz, ending at the run's end (or T)\n"
    "  --currents          mean, RMS and peak of the low-side, high-side and\n"
    "                      load currents over the window\n"
    "  --efficiency        load power / (load power + both losses), in percent\n"
    "  --per-period F      the window cut into whole periods of F hertz from its\n"
    "                      start: each period's figures go to\n"
    "                      <table>.periods.csv beside the table\n"
    "Without options the report is the one of the window from the start time to\n"
    "the last point, and no other file is written.\n"
    "\n"
    "Console: press Enter to run the calculator (an answer starting with i or I\n"
    "shows the information text instead), and Enter again to close it.\n"
    "\n"
    "Exit status: 0 done (also after the information text); 1 a label or trace\n"
    "name missing or unusable, fewer than two points from the start time on, an\n"
    "end time not after the start time, or periods reaching before the first\n"
    "point (named on stdout); 2 an unknown argument or an option refused (on\n"
    "stderr); 9, 24, 29, 30, 38, 39, 41, 42, 43, 59 or 64 a file that cannot be\n"
    "opened, read or written, a value in it that is not a number, or no memory\n"
    "left: stderr holds the report \"runerr: severe (N): ...\" naming the file,\n"
    "and N is the exit status.\n"
    "\n"
    "Full manual: man hbloss (on Windows: README.txt beside the program)\n";

// Pairs the program's name and version with the usage text. The one object serves --help,
// --version and each refusal in options.cpp, so a changed option or exit status needs its wording
// changed in usage alone. Being constexpr, it needs HALFBRIDGE_TOOLS_VERSION to be a constant
// known when this is compiled.
constexpr freefmt::ProgramText program{"hbloss", HALFBRIDGE_TOOLS_VERSION, usage};

}  // namespace

// Reads the arguments before anything else, so that --help or a refused option ends the program
// before the banner, the console prompt and input.txt come into play.
int main(int argc, char** argv) {
  // Without arguments this holds the defaults, for which any() is false and the report is the
  // plain one. With --periods 5 --frequency 1e5 it holds a window of span 5 / 1e5 = 5e-5 s, whose
  // place is settled later from each run's end.
  const hbloss::Measurements asked = hbloss::read_options(argc, argv, program);
  freefmt::set_program_image("hbloss");
  // Takes the measurements by reference, so asked has to outlive the call, as it does here.
  // Failures such as a missing label end the program inside this call with their own exit status
  // and don't come back.
  hbloss::llcloop(asked);
  // Reached only when llcloop returns, so it stands for the runs that were not ended early by a
  // step of their own.
  freefmt::normal_end();
}
