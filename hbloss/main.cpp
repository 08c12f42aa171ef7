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
    "then the labels line, e.g. \"time V_bus V_sw V_load I_hi I_lo I_load\") and the\n"
    "table it names. Writes no file; a missing input.txt or table is created empty\n"
    "and then reported.\n"
    "\n"
    "Console: press Enter to run the calculator (an answer starting with i or I\n"
    "shows the information text instead), and Enter again to close it.\n"
    "\n"
    "Exit status: 0 done (also after the information text); 1 a label missing or\n"
    "past column 7, or fewer than two points from the start time on (named on\n"
    "stdout); 2 an unknown argument; 9, 24, 29, 30, 38, 39, 42, 43, 59 or 64 a file\n"
    "that cannot be opened, read or written, or a value in it that is not a number:\n"
    "stderr holds the report \"runerr: severe (N): ...\" naming the file, and N is\n"
    "the exit status.\n"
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
