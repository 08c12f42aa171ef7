/*
 * Checks the naming of the log and the wording of a step line on strings alone; no log is opened.
 */
#include "hbloss/step_log.h"

#include <gtest/gtest.h>

namespace hbloss {
namespace {

TEST(StepLog, LogNameBesideTheRawFile) {
  EXPECT_EQ(log_name_for("sweep.raw"), "sweep.log");
  EXPECT_EQ(log_name_for("runs/sweep.v2.raw"), "runs/sweep.v2.log");
  // A dot before the last slash belongs to the folder, so .log is appended and nothing is cut off.
  EXPECT_EQ(log_name_for("runs.d/sweep"), "runs.d/sweep.log");
  EXPECT_EQ(log_name_for("C:\\sims.d\\sweep"), "C:\\sims.d\\sweep.log");
  EXPECT_EQ(log_name_for("sweep"), "sweep.log");
}

TEST(StepLog, StepTextFromTheLogWhenItHoldsOneLinePerRun) {
  const std::vector<std::string> two{"vin=1 r1=1000", "vin=2 r1=1000"};
  EXPECT_EQ(step_text(two, 2, 2), "Step Information: vin=2 r1=1000  (Run: 2/2)");
  EXPECT_EQ(step_text(two, 1, 3), "Step Information: (Run: 1/3)");
  EXPECT_EQ(step_text({}, 4, 4), "Step Information: (Run: 4/4)");
}

}  // namespace
}  // namespace hbloss
