// The fast decimal conversion against std::from_chars, bit for bit (value,
// end position, error), on more than ten million texts: random doubles in
// four printings, the two export layouts with random digits, the edges of
// its bounds (significands around 2^53 and of 19 and 20 digits, powers of
// ten around ±22 after the point is moved), and the texts it must hand over
// whole (words, signs, subnormals, out of range, bare points and exponents).
// Each text is also tried with a character after it and cut short.
#include "freefmt/decimal_fast.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>

namespace {

// What a conversion gives: the value's bits (a marker where it left the
// value alone), where it stopped, its error.
struct Outcome {
  std::uint64_t bits;
  std::ptrdiff_t end;
  std::errc error;
  bool operator==(const Outcome&) const = default;
};

constexpr std::uint64_t untouched = 0x7FF4'0000'DEAD'BEEF;  // a NaN no conversion gives

template <class Convert>
Outcome outcome(std::string_view text, Convert convert) {
  double x = std::bit_cast<double>(untouched);
  const auto [end, error] = convert(text.data(), text.data() + text.size(), x);
  return {std::bit_cast<std::uint64_t>(x), end - text.data(), error};
}

std::string shown(const Outcome& o) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "bits %016llx (%.17g) end %td error %d", static_cast<unsigned long long>(o.bits),
                std::bit_cast<double>(o.bits), o.end, static_cast<int>(o.error));
  return buf;
}

// Compares the two on each text given and counts them; the first few
// differences are reported with their text.
class Comparison {
 public:
  void check(std::string_view text) {
    const Outcome fast = outcome(
        text, [](const char* f, const char* l, double& x) { return freefmt::detail::decimal_from_chars(f, l, x); });
    const Outcome reference =
        outcome(text, [](const char* f, const char* l, double& x) { return std::from_chars(f, l, x); });
    ++checked_;
    if (fast == reference) return;
    if (++differences_ <= 10) {
      ADD_FAILURE() << '"' << std::string(text) << "\": fast " << shown(fast) << ", from_chars " << shown(reference);
    }
  }
  // The text, the text followed by each of a few characters a value may
  // meet, and every shorter start of it.
  void check_around(std::string_view text) {
    check(text);
    for (const char after : {'\t', '\r', '0', '5', 'e', '.', ','}) {
      buffer_.assign(text);
      buffer_.push_back(after);
      check(buffer_);
    }
    for (std::size_t n = 0; n < text.size(); ++n) check(text.substr(0, n));
  }
  std::int64_t checked() const { return checked_; }
  ~Comparison() { EXPECT_EQ(differences_, 0); }
  Comparison() = default;
  Comparison(const Comparison&) = delete;
  Comparison& operator=(const Comparison&) = delete;

 private:
  std::int64_t checked_ = 0;
  std::int64_t differences_ = 0;
  std::string buffer_;
};

std::string printed(const char* format, double x) {
  char buf[64];
  const int n = std::snprintf(buf, sizeof buf, format, x);
  return std::string(buf, static_cast<std::size_t>(n));
}

TEST(DecimalFromChars, RandomDoublesInFourPrintings) {
  Comparison c;
  std::mt19937_64 random(20261221);
  // Half of them any finite bit pattern, half with a decimal exponent
  // around the fast path's bounds, where most of its branches lie.
  std::uniform_real_distribution<double> unit(1.0, 10.0);
  std::uniform_int_distribution<int> power(-40, 40);
  for (int i = 0; i < 2'600'000; ++i) {
    double x = 0;
    if (i % 2 == 0) {
      do x = std::bit_cast<double>(random());
      while (!std::isfinite(x));
    } else {
      x = unit(random) * std::pow(10.0, power(random)) * ((i & 2) != 0 ? -1 : 1);
    }
    for (const char* format : {"%.17g", "%.15e", "%.6e", "%.16e"}) c.check(printed(format, x));
  }
  EXPECT_GE(c.checked(), 10'000'000);
}

// d.<digits>e±<exponent> with random digits: `fraction` digits after the
// point, an exponent of `exponent_digits` digits.
std::string export_layout(std::mt19937_64& random, int fraction, int exponent_digits) {
  std::string s;
  if ((random() & 1) != 0) s.push_back('-');
  s.push_back(static_cast<char>('0' + random() % 10));
  s.push_back('.');
  for (int k = 0; k < fraction; ++k) s.push_back(static_cast<char>('0' + random() % 10));
  s.push_back((random() & 3) == 0 ? 'E' : 'e');
  s.push_back((random() & 1) != 0 ? '-' : '+');
  // Exponents near the bounds more often than not.
  const int near = static_cast<int>(random() % 40);
  const int e = (random() & 1) != 0 ? near : static_cast<int>(random() % (exponent_digits == 2 ? 100 : 1000));
  char digits[8];
  std::snprintf(digits, sizeof digits, "%0*d", exponent_digits, e);
  s += digits;
  return s;
}

TEST(DecimalFromChars, ExportLayouts) {
  Comparison c;
  std::mt19937_64 random(48);
  for (int i = 0; i < 200'000; ++i) {
    for (const int fraction : {6, 15}) {
      for (const int exponent_digits : {2, 3}) c.check_around(export_layout(random, fraction, exponent_digits));
    }
  }
  // Near misses of the layouts: one digit more or less, a point or an
  // exponent letter out of place, four exponent digits, no exponent sign.
  for (const char* text : {"1.23456e+001", "1.2345678e+001", "1.234567e+0012", "1.234567e001", "1.234567e+1",
                           "1.234567x+001", "12.34567e+001", "1.234567890123456e+0012", "1.23456789012345e-006",
                           "1.2345678901234567e-006", "1.23456789012345.e+001", "1.234567e+-01", "-1.234567e+001",
                           "--1.234567e+001", "1,234567e+001", "1.23 567e+001", "1.234567e+00a"}) {
    c.check_around(text);
  }
}

TEST(DecimalFromChars, EdgesOfTheBounds) {
  Comparison c;
  // Significands 2^53 − 1, 2^53, 2^53 + 1, and of 19 and 20 digits, with
  // and without a point, at powers of ten ±22 and ±23 after moving it.
  for (const char* w : {"9007199254740991", "9007199254740992", "9007199254740993", "9007199254740994",
                        "9999999999999999", "1000000000000000000", "9999999999999999999", "18446744073709551615",
                        "18446744073709551616", "99999999999999999999", "12345678901234567890", "1"}) {
    const std::string digits = w;
    for (int e = -50; e <= 50; ++e) {
      c.check_around(digits + "e" + std::to_string(e));
      for (std::size_t point = 0; point <= digits.size(); ++point) {
        const std::string with_point = digits.substr(0, point) + "." + digits.substr(point);
        c.check_around(with_point + "e" + std::to_string(e));
        c.check_around("-" + with_point + "E" + std::to_string(e));
      }
    }
  }
  // Leading and trailing zeros that change the digit count but not the value.
  for (int zeros = 0; zeros <= 25; ++zeros) {
    const std::string z(static_cast<std::size_t>(zeros), '0');
    c.check_around(z + "1.5e-22");
    c.check_around("0." + z + "5e+22");
    c.check_around("1." + z + "e22");
    c.check_around("9007199254740993" + z + "e-30");
  }
}

TEST(DecimalFromChars, TextsHandedOver) {
  Comparison c;
  for (const char* text : {"0",
                           "-0",
                           "0.0",
                           "-0.000000e+000",
                           "0e999",
                           "-0e-999",
                           "1e-400",
                           "1e400",
                           "-1e400",
                           "1e308",
                           "1.8e308",
                           "2.2250738585072014e-308",
                           "4.9406564584124654e-324",
                           "2.4703282292062327e-324",
                           "1e-320",
                           "+1",
                           "+1.5e3",
                           ".5",
                           "5.",
                           "-.5",
                           "-5.",
                           ".",
                           "-.",
                           "-",
                           "+",
                           "",
                           "e5",
                           ".e5",
                           "1e",
                           "1e+",
                           "1e-",
                           "1E+x",
                           "1.e5",
                           "1.5e+2.5",
                           "inf",
                           "-inf",
                           "INF",
                           "infinity",
                           "-Infinity",
                           "nan",
                           "-nan",
                           "NaN",
                           "nan(123)",
                           "0x1p3",
                           "0x10",
                           "1.0x",
                           "1d5",
                           "1q5",
                           "1.5-3",
                           "  1",
                           "1 ",
                           "-1.#IND00e+000",
                           "1.#QNAN0e+000",
                           "1.#INF00e+000",
                           "00000000000000000001",
                           "1e-0",
                           "1e+0",
                           "1e00000000000000000000022",
                           "1e-00000000000000000022",
                           "1e99999999999999999999",
                           "123456789012345678901234567890e-10",
                           "4.800012e+001\t1.0"}) {
    c.check_around(text);
  }
  // Subnormals and the smallest normals in the four printings.
  for (std::uint64_t bits :
       {std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{0x000F'FFFF'FFFF'FFFF}, std::uint64_t{0x0010'0000'0000'0000},
        std::uint64_t{0x8000'0000'0000'0001}, std::uint64_t{0x7FEF'FFFF'FFFF'FFFF}}) {
    for (const char* format : {"%.17g", "%.15e", "%.6e", "%.16e"}) {
      c.check_around(printed(format, std::bit_cast<double>(bits)));
    }
  }
}

}  // namespace
