/*
 * Turns the command line into a Measurements value. The table of option rules drives the parser in
 * freefmt, which gives back one entry per rule; read_options then checks what the table can't
 * express, namely ranges and options that need each other, and copies the values over.
 */
#include "hbloss/options.h"

#include <array>
#include <string>

namespace hbloss {
namespace {

using freefmt::OptionKind;

// Indexes both the rules below and the parsed values, so its order must match the table's: a swap
// would read one option's value as another's.
enum Option : std::size_t { end, periods, frequency, currents, efficiency, per_period };

constexpr std::array<freefmt::OptionRule, 6> options{{
    {"--end", OptionKind::real},
    {"--periods", OptionKind::integer},
    {"--frequency", OptionKind::real},
    {"--currents", OptionKind::flag},
    {"--efficiency", OptionKind::flag},
    {"--per-period", OptionKind::real},
}};

// A frequency must be above zero.
double frequency_of(const freefmt::OptionValue& option, const freefmt::ProgramText& program) {
  // Written as a negated comparison so that a NaN is refused along with zero and negatives.
  // Measurements::span() divides by this value.
  if (!(option.real > 0.0)) freefmt::refuse_arguments(program, option.typed + " is not above 0");
  return option.real;
}

}  // namespace

Measurements read_options(int argc, const char* const* argv, const freefmt::ProgramText& program) {
  const std::vector<freefmt::OptionValue> given = freefmt::read_options(argc, argv, program, options);
  Measurements m;
  if (given[end].given) m.end = given[end].real;
  if (given[periods].given && !given[frequency].given) {
    freefmt::refuse_arguments(program, given[periods].typed + " needs --frequency");
  }
  if (given[frequency].given && !given[periods].given) {
    freefmt::refuse_arguments(program, given[frequency].typed + " needs --periods");
  }
  // The pair checks above guarantee that the frequency was given too.
  if (given[periods].given) {
    if (given[periods].integer < 1) freefmt::refuse_arguments(program, given[periods].typed + " is below 1");
    m.periods = given[periods].integer;
    m.frequency = frequency_of(given[frequency], program);
  }
  m.currents = given[currents].given;
  m.efficiency = given[efficiency].given;
  if (given[per_period].given) m.per_period = frequency_of(given[per_period], program);
  return m;
}

}  // namespace hbloss
