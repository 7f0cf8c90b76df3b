/*
 * Empties the pair list when one is given and sets the IDs to 0 in GetCommandLineTaskIds;
 * ReadTaskIdSwitches leaves its IDs unchanged.
 */
#include "app/shell/CommandLineArgs.h"

void ParseCommandLineArgs(LPCTSTR, CCommandLineInfo&, std::vector<CommandLineArgValue>* pMap) {
  if (pMap != nullptr) pMap->clear();
}

void ReadTaskIdSwitches(std::vector<CommandLineArgValue>* pMap, CMDLINE_TASK_IDS&) {
  if (pMap != nullptr) pMap->clear();
}

void GetCommandLineTaskIds(CMDLINE_TASK_IDS& ids) { ids = CMDLINE_TASK_IDS{}; }
