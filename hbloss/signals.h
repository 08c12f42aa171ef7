// The six signals the calculator averages, and a data line mapped to them.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace hbloss {

// The six signals, in the order of a mapped data line after its time.
enum Signal : std::size_t { v_sw, v_bus, v_load, i_lo, i_hi, i_load };
inline constexpr std::size_t signal_count = 6;

// The label of each signal in the labels line of input.txt.
inline constexpr std::array<std::string_view, signal_count> signal_labels{"V_sw", "V_bus", "V_load",
                                                                          "I_lo", "I_hi",  "I_load"};

// One data line mapped to the signals: element 0 is the time, element
// 1 + Signal the signal's value (V_sw, V_bus, V_load, I_lo, I_hi, I_load).
using SignalLine = std::array<double, 1 + signal_count>;

}  // namespace hbloss
