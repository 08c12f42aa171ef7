/*
 * Tests the recognition of a raw file's first bytes and the reading of its header. The header
 * tests go through parse(), which hands lines to a fresh parser as a reader would and returns the
 * first fault, or the one for a missing marker. They then look at the filled RawPlot, above all at
 * the bytes per point, which bring together the flags, the simulator and the number of variables.
 * The fault cases compare whole diagnoses, so a change of wording in the parser has to be made
 * here too.
 */
#include "hbloss/raw_header.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace hbloss {
namespace {

using namespace std::string_view_literals;

TEST(BeginsRawHeader, TitleIn8BitOrUtf16WithOrWithoutMark) {
  struct Case {
    // Literals with zero bytes inside need the sv suffix, or the case would be cut at the first
    // zero.
    std::string_view bytes;
    bool raw, utf16;
    std::size_t skip;
  } cases[] = {
      {"Title: * x.asc\n", true, false, 0},
      {"T\0i\0t\0l\0e\0:\0 \0"sv, true, true, 0},
      {"\xFF\xFET\0i\0t\0l\0e\0:\0"sv, true, true, 2},
      {"\xEF\xBB\xBFTitle: x"sv, false, false, 0},  // a UTF-8 mark: a text table
      {"time\tV(a)\n", false, false, 0},
      {" Title:", false, false, 0},
      {"Title", false, false, 0},
      {"\xFF\xFE", false, false, 0},
      {"", false, false, 0},
  };
  for (const Case& c : cases) {
    // Both outputs start with values that a refusal must overwrite, which shows that they are set
    // even when the result is false.
    bool utf16 = true;
    std::size_t skip = 99;
    EXPECT_EQ(begins_raw_header(c.bytes, utf16, skip), c.raw) << c.bytes;
    EXPECT_EQ(utf16, c.utf16) << c.bytes;
    EXPECT_EQ(skip, c.skip) << c.bytes;
  }
}

// Feeds lines until the marker; the fault, if any.
std::optional<RawFault> parse(const std::vector<std::string_view>& lines, RawPlot& plot, bool& done) {
  RawHeaderParser parser("unit 192", plot);
  done = false;
  std::int64_t number = 0;
  for (std::string_view line : lines) {
    // Numbers are counted from 1, as the diagnoses give them. Lines after a fault or after the
    // marker are not fed.
    if (auto fault = parser.take(line, ++number, done)) return fault;
    if (done) return std::nullopt;
  }
  // Reached only when the lines run out with neither marker nor fault.
  return parser.ended_early();
}

TEST(RawHeaderParser, ReadsWhatTheDataNeedAndPassesOverTheRest) {
  RawPlot plot;
  bool done = false;
  // Blanks and tabs are mixed around the counts, between the flag words and after "Binary:", as
  // all of these are to be tolerated. "Dimensions:" stands for a key the parser does not know.
  auto fault =
      parse({"Title: * C:\\sims\\hb.asc", "Date: Wed Aug  9 21:46:52 2023", "Plotname: Transient Analysis",
             "Flags: real double  forward\tstepped fastaccess", "No. Variables:\t 3 ", "No. Points:         1042",
             "Offset:   0.0000000000000000e+000", "Command: Linear Technology Corporation LTspice XVII",
             "Backannotation: u1 1 2 3", "Dimensions: 4", "Variables:", "\t0\ttime\ttime",
             "\t1\tV(out)\tvoltage\tmin=0\tcolor=red", "\t2\tIx(U1:D)", "Binary: "},
            plot, done);
  // Stops the test on a fault; the message is evaluated only then, when there is a fault to take
  // the diagnosis from.
  ASSERT_FALSE(fault) << fault->diagnosis;
  EXPECT_TRUE(done);
  EXPECT_TRUE(plot.transient);
  EXPECT_TRUE(plot.ltspice);
  EXPECT_TRUE(plot.double_values && plot.fastaccess && plot.stepped);
  EXPECT_FALSE(plot.complex || plot.nocompression || plot.ascii);
  EXPECT_EQ(plot.points, 1042);
  // Only the name is kept of each variable: the type and the fields after it are dropped, and the
  // last variable has no type at all.
  EXPECT_EQ(plot.names, (std::vector<std::string>{"time", "V(out)", "Ix(U1:D)"}));
  // "double" makes the traces as wide as the time: 3 * 8 = 24.
  EXPECT_EQ(plot.point_bytes(), 24u);
}

TEST(RawHeaderParser, ValuesLtspiceCaseAndByteCounts) {
  RawPlot plot;
  bool done = false;
  // The odd spelling "ltSPICE" checks that the name is found whatever its case.
  ASSERT_FALSE(parse({"Title: x", "Plotname: AC Analysis", "Flags: complex forward log", "No. Variables: 2",
                      "No. Points: 5     ", "Command: Analog Devices Inc. ltSPICE",
                      "Variables:", "\t0\tfrequency\tfrequency", "\t1\tV(out)\tvoltage", "Values:"},
                     plot, done));
  EXPECT_TRUE(plot.ascii && plot.complex && plot.ltspice);
  EXPECT_FALSE(plot.transient);
  // Two complex values of 16 bytes each; the frequency axis counts as complex too.
  EXPECT_EQ(plot.point_bytes(), 32u);

  // A new plot for each header, because the parser only ever sets the flag words and appends to
  // `names`: a reused plot would still be complex. `done` can be shared, since parse() resets it.
  RawPlot single;
  ASSERT_FALSE(parse({"Flags: real", "No. Variables: 3", "No. Points: 1", "Command: LTspice",
                      "Variables:", "\t0\ttime\ttime", "\t1\ta\tvoltage", "\t2\tb\tvoltage", "Binary:"},
                     single, done));
  EXPECT_EQ(single.point_bytes(), 8u + 4 + 4);  // the time 8 bytes, the traces 4

  RawPlot ngspice;
  ASSERT_FALSE(parse({"Flags: real", "No. Variables: 3", "No. Points: 1", "Variables:", "\t0\ttime\ttime",
                      "\t1\ta\tvoltage", "\t2\tb\tvoltage", "Binary:"},
                     ngspice, done));
  EXPECT_FALSE(ngspice.ltspice);
  // The same flags and variables as above but no "Command:" line, so the traces count as doubles:
  // 3 * 8 = 24.
  EXPECT_EQ(ngspice.point_bytes(), 24u);

  // Fast access and steps are LTspice's words: another simulator's file
  // keeps its points row by row in one run, whatever its flags say.
  for (std::string_view command : {"Command: ngspice-44, Build Mon", "Offset: 0"}) {
    // One command names another simulator, and the other round has no "Command:" line at all; both
    // must leave `ltspice` false.
    RawPlot other;
    ASSERT_FALSE(parse({"Flags: real forward fastaccess stepped nocompression", "No. Variables: 2", "No. Points: 1",
                        command, "Variables:", "\t0\ttime\ttime", "\t1\ta\tvoltage", "Binary:"},
                       other, done));
    EXPECT_FALSE(other.ltspice || other.fastaccess || other.stepped) << command;
    // finish() clears only fast access and steps for other simulators; this word stays as read.
    EXPECT_TRUE(other.nocompression);
  }
}

// One header for each way to fail: no marker, a missing count line, a count that is malformed or
// too large, a badly formed variable, and a count that disagrees with the list.
TEST(RawHeaderParser, Faults) {
  struct Case {
    // Cases about a single line stop at that line, so they need no marker. Those about the whole
    // header must end in "Binary:", because the missing or disagreeing counts are found only
    // there.
    std::vector<std::string_view> lines;
    freefmt::Report report;
    std::string_view diagnosis;
  } cases[] = {
      {{"Title: x", "No. Variables: 1", "No. Points: 1", "Variables:", "\t0\ttime\ttime"},
       freefmt::end_of_file_during_read,
       "header of unit 192: ends without a \"Binary:\" or \"Values:\" line"},
      {{"No. Variables: 1", "Variables:", "\t0\ttime\ttime", "Binary:"},
       freefmt::syntax_error,
       "header of unit 192: no \"No. Points:\" line"},
      {{"No. Points: 1", "Variables:", "\t0\ttime\ttime", "Binary:"},
       freefmt::syntax_error,
       "header of unit 192: no \"No. Variables:\" line"},
      {{"No. Points: 1 2"},
       freefmt::syntax_error,
       "header line 1 of unit 192: wants a count after \"No. Points:\", read \"No. Points: 1 2\""},
      {{"No. Points:"},
       freefmt::syntax_error,
       "header line 1 of unit 192: wants a count after \"No. Points:\", read \"No. Points:\""},
      {{"x", "No. Variables: +1"},
       freefmt::syntax_error,
       "header line 2 of unit 192: wants a count after \"No. Variables:\", read \"No. Variables: +1\""},
      {{"No. Points: 99999999999999999999"},
       freefmt::syntax_error,
       "header line 1 of unit 192: wants a count after \"No. Points:\", read \"No. Points: 99999999999999999999\""},
      {{"Variables:", "\t0\ttime\ttime", "0\tV(a)"},
       freefmt::syntax_error,
       "header line 3 of unit 192: wants \"<TAB><index><TAB><name>[<TAB><type>]\", read \"0<TAB>V(a)\""},
      {{"Variables:", "\t0\t\ttime"},
       freefmt::syntax_error,
       "header line 2 of unit 192: wants \"<TAB><index><TAB><name>[<TAB><type>]\", read \"<TAB>0<TAB><TAB>time\""},
      {{"Variables:", "\t 0\ttime"},
       freefmt::syntax_error,
       "header line 2 of unit 192: wants \"<TAB><index><TAB><name>[<TAB><type>]\", read \"<TAB> 0<TAB>time\""},
      {{"Variables:", "\tx\ttime"},
       freefmt::syntax_error,
       "header line 2 of unit 192: wants \"<TAB><index><TAB><name>[<TAB><type>]\", read \"<TAB>x<TAB>time\""},
      {{"No. Variables: 2", "No. Points: 1", "Variables:", "\t0\ttime\ttime", "Binary:"},
       freefmt::syntax_error,
       "header of unit 192: \"No. Variables:\" gives 2, \"Variables:\" lists 1"},
  };
  for (const Case& c : cases) {
    RawPlot plot;
    bool done = false;
    std::optional<RawFault> fault = parse(c.lines, plot, done);
    // Has to be an ASSERT: the next lines read through `fault`, which would be empty if the header
    // had been accepted.
    ASSERT_TRUE(fault) << c.diagnosis;
    EXPECT_EQ(fault->report, c.report) << c.diagnosis;
    EXPECT_EQ(fault->diagnosis, c.diagnosis);
  }
}

}  // namespace
}  // namespace hbloss
