/*
 * Checks that reading the task switches from an empty argument list leaves both IDs at 0.
 */
#include "app/shell/CommandLineArgs.h"

#include <gtest/gtest.h>

TEST(CommandLineArgs, NoSwitchesGiveNoTasks) {
  CMDLINE_TASK_IDS ids;
  std::vector<CommandLineArgValue> args;
  ReadTaskIdSwitches(&args, ids);
  EXPECT_EQ(ids.nGotoTaskID, 0);
  EXPECT_EQ(ids.nCompleteTaskID, 0);
}
