#include "hbloss/options.h"

#include <array>
#include <string>

namespace hbloss {
namespace {

using freefmt::OptionKind;

constexpr std::array<freefmt::OptionSpec, 6> options{{
    {"--end", OptionKind::real},
    {"--periods", OptionKind::integer},
    {"--frequency", OptionKind::real},
    {"--currents", OptionKind::flag},
    {"--efficiency", OptionKind::flag},
    {"--per-period", OptionKind::real},
}};

// A frequency must be above zero.
double frequency_of(const freefmt::GivenOption& option, const freefmt::ProgramText& program) {
  if (!(option.real > 0.0)) freefmt::refuse_arguments(program, option.typed + " is not above 0");
  return option.real;
}

}  // namespace

Measurements read_options(int argc, const char* const* argv, const freefmt::ProgramText& program) {
  const freefmt::GivenOptions given = freefmt::read_arguments(argc, argv, program, options);
  Measurements m;
  if (const freefmt::GivenOption* end = given.find("--end")) m.end = end->real;
  const freefmt::GivenOption* periods = given.find("--periods");
  const freefmt::GivenOption* frequency = given.find("--frequency");
  if (periods && !frequency) freefmt::refuse_arguments(program, periods->typed + " needs --frequency");
  if (frequency && !periods) freefmt::refuse_arguments(program, frequency->typed + " needs --periods");
  if (periods) {
    if (periods->integer < 1) freefmt::refuse_arguments(program, periods->typed + " is below 1");
    m.periods = periods->integer;
    m.frequency = frequency_of(*frequency, program);
  }
  m.currents = given.has("--currents");
  m.efficiency = given.has("--efficiency");
  if (const freefmt::GivenOption* per_period = given.find("--per-period")) {
    m.per_period = frequency_of(*per_period, program);
  }
  return m;
}

}  // namespace hbloss
