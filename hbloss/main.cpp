// hbloss: the half-bridge loss calculator.
#include <string_view>

#include "freefmt/command_line.h"
#include "freefmt/run_end.h"
#include "hbloss/llcloop.h"

namespace {

// The text of --help, and of the refusal of any other argument.
constexpr std::string_view usage =
    "Usage: hbloss            (in the folder that holds input.txt)\n"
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
    "<table>.runs.csv beside it; no other file is written. A missing input.txt or\n"
    "table is created empty and then reported.\n"
    "\n"
    "Console: press Enter to run the calculator (an answer starting with i or I\n"
    "shows the information text instead), and Enter again to close it.\n"
    "\n"
    "Exit status: 0 done (also after the information text); 1 a label or trace\n"
    "name missing or unusable, or fewer than two points from the start time on\n"
    "(named on stdout); 2 an unknown argument; 9, 24, 29, 30, 38, 39, 41, 42, 43,\n"
    "59 or 64 a file that cannot be opened, read or written, a value in it that\n"
    "is not a number, or no memory left: stderr holds the report\n"
    "\"runerr: severe (N): ...\" naming the file, and N is the exit status.\n"
    "\n"
    "Full manual: man hbloss (on Windows: README.txt beside the program)\n";

constexpr freefmt::ProgramText program{"hbloss", HALFBRIDGE_TOOLS_VERSION, usage};

}  // namespace

int main(int argc, char** argv) {
  freefmt::answer_arguments(argc, argv, program);
  freefmt::set_program_image("hbloss");
  hbloss::llcloop();
  freefmt::normal_end();
}
