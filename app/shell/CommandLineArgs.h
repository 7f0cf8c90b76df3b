// The program's own reading of a command line: a data file to open and the
// two task switches ("gototaskid", "compltaskid"). Used by the start of the
// program and by the notify window for a command line that a second start
// handed over. Main thread.
#pragma once

#include "platform/base/String.h"
#include "platform/gui/CommandLineInfo.h"

#include <vector>

// The task switches of a command line; 0 = none.
struct CMDLINE_TASK_IDS {
  LONG nGotoTaskID = 0;      // task to select
  LONG nCompleteTaskID = 0;  // task to complete
};

// One parameter split at its first '=' ("key=value"; no '=': no value).
struct CommandLineArgValue {
  CString key;
  CString value;
  bool hasValue = false;
};

// Splits lpszCommandLine with the framework's tokenizer, hands every
// parameter to rCmdInfo (a plain one becomes the file to open) and, when
// pMap is given, stores each parameter as a key/value pair.
void ParseCommandLineArgs(LPCTSTR lpszCommandLine, CCommandLineInfo& rCmdInfo,
                          std::vector<CommandLineArgValue>* pMap);

// Takes the two task switches out of the pairs (which are cleared).
void ReadTaskIdSwitches(std::vector<CommandLineArgValue>* pMap, CMDLINE_TASK_IDS& ids);

// The switches of this process's own command line.
void GetCommandLineTaskIds(CMDLINE_TASK_IDS& ids);
