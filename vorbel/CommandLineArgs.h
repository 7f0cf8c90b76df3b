// The program's own reading of a command line: a data file to open and the
// two task switches ("gototaskid", "compltaskid"). Used by the start of the
// program and by the notify window for a command line that a second start
// handed over. Main thread.
#pragma once

#include "platform/base/String.h"
#include "platform/gui/CommandLineInfo.h"

#include <optional>
#include <string>
#include <unordered_map>

// The task switches of a command line; 0 = none.
struct CMDLINE_TASK_IDS {
  LONG nGotoTaskID = 0;      // task to select
  LONG nCompleteTaskID = 0;  // task to complete
};

// Whether either switch names a task.
inline bool HasTaskSwitches(const CMDLINE_TASK_IDS& ids) { return ids.nGotoTaskID > 0 || ids.nCompleteTaskID > 0; }

// Each parameter split at its first '=': key -> value ("key" alone: no
// value). Keys keep their spelling; a later parameter with the same key
// replaces an earlier one.
using CommandLineArgMap = std::unordered_map<std::u16string, std::optional<std::u16string>>;
// The bucket count the map is made with.
constexpr size_t kCommandLineMapBuckets = 17;

// Splits lpszCommandLine with the framework's tokenizer; a switch
// (IsCommandLineSwitch: '-', or '/' where the parameter is not a host path)
// loses that character. Every
// parameter goes to rCmdInfo (a plain one becomes the file to open) and, when
// pMap is given, into the map.
void ParseCommandLineArgs(LPCTSTR lpszCommandLine, CCommandLineInfo& rCmdInfo, CommandLineArgMap* pMap);

// Takes the two task switches out of the map (keys matched without regard
// to case; a key without value is ignored) and empties it. Leaves a field
// alone when its switch is missing.
void ReadTaskIdSwitches(CommandLineArgMap* pMap, CMDLINE_TASK_IDS& ids);

// What a command line asks: the file it names, as written (empty for none),
// and its task switches.
struct COMMAND_LINE_ASKS {
  CString strFile;
  CMDLINE_TASK_IDS ids;
};
COMMAND_LINE_ASKS ReadCommandLine(LPCTSTR lpszCommandLine);

// The switches of this process's own command line (0 and 0 without them).
void GetCommandLineTaskIds(CMDLINE_TASK_IDS& ids);

// The line as another process must read it: each file named is made an
// absolute platform path (a relative one is relative to this process's
// current folder), switches stay as written; parameters with blanks quoted.
CString AbsoluteCommandLine(LPCTSTR lpszCommandLine);
