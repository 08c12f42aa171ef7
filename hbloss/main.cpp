// hbloss: the half-bridge loss calculator.
#include "freefmt/run_end.h"
#include "hbloss/llcloop.h"

int main() {
  freefmt::set_program_image("hbloss");
  hbloss::llcloop();
  freefmt::normal_end();
}
