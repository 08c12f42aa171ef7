// Drives freefmt from its command line so that tests can run its operations
// in a child process and look at the exit status, stderr and the files left.
//
//   open U NAME | whole U NAME | close U | line U TEXT | free U TEXT | fixede U X Y
//   repeat U N TEXT                                (N records of TEXT)
//   reals U N | ints U N | text U N | skip U     (results echoed on unit 6)
//   reals-eof U N                                  (prints "end of file" there)
//   end | stop | status S | fail REPORT U
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "freefmt/files.h"
#include "freefmt/read.h"
#include "freefmt/run_end.h"
#include "freefmt/write.h"

namespace {

int number(std::string_view s) {
  int v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

double real(std::string_view s) {
  double v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

void read_numbers(int unit, int count, bool integers, freefmt::AtEnd at_end) {
  std::vector<double> reals(static_cast<std::size_t>(count), -7.0);
  std::vector<std::int32_t> ints(static_cast<std::size_t>(count), -7);
  std::vector<freefmt::ReadItem> items;
  for (int i = 0; i < count; ++i) {
    if (integers) {
      items.emplace_back(&ints[static_cast<std::size_t>(i)]);
    } else {
      items.emplace_back(&reals[static_cast<std::size_t>(i)]);
    }
  }
  if (freefmt::read_free(unit, items, at_end) == freefmt::ReadStatus::end_of_file) {
    freefmt::write_free(freefmt::console_output, {"end of file"});
  }
  std::vector<freefmt::WriteItem> out;
  for (int i = 0; i < count; ++i) {
    if (integers) {
      out.emplace_back(ints[static_cast<std::size_t>(i)]);
    } else {
      out.emplace_back(reals[static_cast<std::size_t>(i)]);
    }
  }
  freefmt::write_free(freefmt::console_output, out);
}

}  // namespace

int main(int argc, char** argv) {
  freefmt::set_program_image("freefmt_probe");
  freefmt::ActiveRoutine scope{"main", "freefmt_probe"};
  std::vector<std::string_view> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view op = args[i];
    auto arg = [&](std::size_t k) { return i + k < args.size() ? args[i + k] : std::string_view(); };
    if (op == "open") {
      std::string name(arg(2));
      // "\0" in a name stands for a NUL byte.
      for (std::size_t p; (p = name.find("\\0")) != std::string::npos;) name.replace(p, 2, 1, '\0');
      freefmt::open_file(number(arg(1)), name);
      i += 2;
    } else if (op == "whole") {
      freefmt::open_whole_file(number(arg(1)), arg(2));
      i += 2;
    } else if (op == "close") {
      freefmt::close_file(number(arg(1)));
      i += 1;
    } else if (op == "line") {
      freefmt::write_text_line(number(arg(1)), arg(2));
      i += 2;
    } else if (op == "repeat") {
      for (int n = number(arg(2)); n > 0; --n) freefmt::write_text_line(number(arg(1)), arg(3));
      i += 3;
    } else if (op == "free") {
      freefmt::write_free(number(arg(1)), {arg(2)});
      i += 2;
    } else if (op == "fixede") {
      freefmt::write_fixed_e(number(arg(1)), real(arg(2)), real(arg(3)));
      i += 3;
    } else if (op == "reals" || op == "ints" || op == "reals-eof") {
      read_numbers(number(arg(1)), number(arg(2)), op == "ints",
                   op == "reals-eof" ? freefmt::AtEnd::branch : freefmt::AtEnd::report);
      i += 2;
    } else if (op == "text") {
      std::string field(static_cast<std::size_t>(number(arg(2))), '?');
      freefmt::read_text_line(number(arg(1)), field);
      freefmt::write_text_line(freefmt::console_output, "[" + field + "]");
      i += 2;
    } else if (op == "skip") {
      freefmt::skip_line(number(arg(1)));
      i += 1;
    } else if (op == "end") {
      freefmt::normal_end();
    } else if (op == "stop") {
      freefmt::plain_stop();
    } else if (op == "status") {
      freefmt::stop_with_status(number(arg(1)));
    } else if (op == "fail") {
      freefmt::fail_report(static_cast<freefmt::Report>(number(arg(1))), number(arg(2)));
    } else {
      return 2;
    }
  }
  freefmt::normal_end();
}
