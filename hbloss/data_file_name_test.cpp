#include "hbloss/data_file_name.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using hbloss::name_on_line;

TEST(NameOnLine, AsTheUserMeansIt) {
  struct Case {
    std::string_view line;
    std::string_view name;
  } cases[] = {
      {"  table.txt  \t \r", "table.txt"},                               // CR CR LF leaves a CR
      {"\"C:\\sims\\run 1\\table.txt\"", "C:\\sims\\run 1\\table.txt"},  // Explorer's "Copy as path"
      {" \"quoted.txt\" \t", "quoted.txt"},                              // the quotes after the trimming
      {"\"one", "\"one"},                                                // no pair: the quote stays
      {"\"\"", ""},                                                      // an empty pair
      {"table.txt   $ remark", "table.txt   $ remark"},                  // a remark stays part of it
      {"table.txt\t# remark", "table.txt\t# remark"},                    // so does one after a TAB
      {"\ttable.txt", "\ttable.txt"},                                    // only blanks before it go
  };
  for (const Case& c : cases) EXPECT_EQ(name_on_line(c.line), c.name) << c.line;
}

TEST(NameOnLine, TakesTheFirst4096Bytes) {
  const std::string long_name(5000, 'x');
  EXPECT_EQ(name_on_line(long_name), long_name.substr(0, hbloss::data_file_name_limit));
  const std::string padded = std::string(4095, 'y') + "  \"";
  EXPECT_EQ(name_on_line(padded), std::string(4095, 'y'));
}

}  // namespace
