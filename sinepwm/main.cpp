// sinepwm: writes the gate-drive waveforms of sinusoidal pulse-width
// modulation for a full bridge, from the parameters in input_fullbr.txt.
#include "freefmt/run_end.h"
#include "sinepwm/sine_modulation.h"

int main() {
  freefmt::set_program_image("sinepwm");
  sinepwm::run();
  freefmt::normal_end();
}
