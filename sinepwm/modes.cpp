// The options of sinepwm and the modes they choose.
#include "sinepwm/modes.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

namespace sinepwm {
namespace {

// Each enumerator is the index of its option both in the table below and in the values read from
// it, so a new option goes at the same position in both, before option_count, which gives the
// table its size.
enum Option : std::size_t { mod_index, legs, unipolar, third_harmonic, sampling, option_count };

// The kind decides which field of the value is used later: real for --mod-index, integer for
// --legs, text for --sampling, and only given for the two flags.
constexpr std::array<freefmt::OptionRule, option_count> options{{{"--mod-index", freefmt::OptionKind::real},
                                                                 {"--legs", freefmt::OptionKind::integer},
                                                                 {"--unipolar", freefmt::OptionKind::flag},
                                                                 {"--third-harmonic", freefmt::OptionKind::flag},
                                                                 {"--sampling", freefmt::OptionKind::word}}};

// Inclusive: 0.001 itself passes. The refusal message and the usage text spell the number out, so
// they change with it.
constexpr double smallest_index = 0.001;

// The shortest decimal that reads back as x.
void append_shortest(std::string& line, const double& x) {
  // The longest shortest form of a double, such as -2.2250738585072014e-308, has 24 characters, so
  // 32 are enough. No terminating zero is written, hence the append by range.
  char digits[32];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, x);
  line.append(digits, ec == std::errc{} ? end : digits);
}

}  // namespace

// The legs are settled first because the bridge and the third harmonic depend on them, and the
// index comes last because its upper limit depends on the third harmonic. The order in which the
// options were typed plays no part.
Modes read_modes(int argc, const char* const* argv, const freefmt::ProgramText& program) {
  const std::vector<freefmt::OptionValue> given = freefmt::read_options(argc, argv, program, options);
  // The checks below carry on as if the value were good, so they rely on this call ending the run.
  const auto refuse = [&](const Option& option, std::string_view reason) {
    freefmt::refuse_arguments(program, given[option].typed + " " + std::string(reason));
  };
  Modes modes;
  // Being given is what counts, not differing from the default: --legs 2 alone still has the modes
  // line printed.
  for (const freefmt::OptionValue& value : given) modes.shown = modes.shown || value.given;

  bool three_legs = false;
  if (given[legs].given) {
    if (given[legs].integer != 2 && given[legs].integer != 3) refuse(legs, "must be 2 or 3");
    three_legs = given[legs].integer == 3;
  }
  if (given[sampling].given) {
    if (given[sampling].text != "natural" && given[sampling].text != "regular") {
      refuse(sampling, "must be natural or regular");
    }
    modes.regular_sampling = given[sampling].text == "regular";
  }
  if (given[unipolar].given && three_legs) refuse(unipolar, "is a full bridge's mode, not one of --legs 3");
  if (given[third_harmonic].given && !three_legs) refuse(third_harmonic, "needs --legs 3");
  modes.third_harmonic = given[third_harmonic].given;
  modes.bridge = three_legs ? Bridge::three_legs : given[unipolar].given ? Bridge::unipolar : Bridge::bipolar;

  if (given[mod_index].given) {
    const double m = given[mod_index].real;
    // The peak of sin(phi) + sin(3*phi)/6 is at 60 degrees, where it is sqrt(3)/2 + 0 = 0.866. An
    // index of 2/sqrt(3) = 1.1547 therefore just brings the reference to the full half span, where
    // a plain sine gets there at 1.
    const double top = 2.0 / std::sqrt(3.0);
    if (m < smallest_index) refuse(mod_index, "is below 0.001");
    if (!modes.third_harmonic && m > 1.0) refuse(mod_index, "is above 1 (up to 2/sqrt(3) with --third-harmonic)");
    if (modes.third_harmonic && m > top) refuse(mod_index, "is above 2/sqrt(3) = 1.1547005383792517");
    modes.mod_index = m;
  }
  return modes;
}

// For a bipolar bridge with index 0.8 and effective index 0.75 the line is " Modes: bipolar full
// bridge, modulation index 0.8 (effective 0.750), natural sampling".
std::string modes_line(const Modes& modes, const double& effective_index) {
  std::string line = " Modes: ";
  switch (modes.bridge) {
    case Bridge::bipolar:
      line += "bipolar full bridge";
      break;
    case Bridge::unipolar:
      line += "unipolar full bridge";
      break;
    case Bridge::three_legs:
      line += modes.third_harmonic ? "three legs with third harmonic" : "three legs";
      break;
  }
  line += ", modulation index ";
  append_shortest(line, modes.mod_index);
  line += " (effective ";
  char digits[32];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, effective_index, std::chars_format::fixed, 3);
  // If the digits did not fit in the buffer, nothing is appended and the brackets stay empty.
  line.append(digits, ec == std::errc{} ? end : digits);
  // Both texts begin with the bracket that closes "(effective ".
  line += modes.regular_sampling ? "), regular sampling" : "), natural sampling";
  return line;
}

}  // namespace sinepwm
