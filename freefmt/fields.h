// The three number fields: the 24-character real and 12-character integer
// fields of the free-format write and the 21-character E21.12E3 field.
#pragma once

#include <array>
#include <cstdint>

namespace freefmt {

inline constexpr int real_field_width = 24;
inline constexpr int integer_field_width = 12;
inline constexpr int exponent_field_width = 21;

std::array<char, real_field_width> real_field(double x);
std::array<char, integer_field_width> integer_field(std::int32_t i);
std::array<char, exponent_field_width> exponent_field(double x);

// The E21.12E3 field written in place: its 21 characters at `field`.
void put_exponent_field(double x, char* field);

}  // namespace freefmt
