/*
 * Turns command-line text into a file name and task numbers. ReadCommandLine drives the work:
 * ParseCommandLineArgs feeds the framework's parser and fills a map, then ReadTaskIdSwitches picks
 * the two numbers out of that map and empties it. AbsoluteCommandLine goes the other way and
 * rebuilds a line that another process can read.
 */
#include "vorbel/CommandLineArgs.h"

#include "platform/gui/WinApp.h"
#include "platform/system/Path.h"
#include "platform/system/Process.h"

#include <climits>

namespace {

// Decimal text to a 32-bit number the way the C library's wide-text-to-long
// reads it: leading blanks, an optional sign, digits up to the first other
// character; out of range saturates.
LONG ToLong(const std::u16string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  long long value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    // Stopping just past 2147483648 keeps the sum far from overflowing, yet lets that value
    // through, since with a minus sign it is still a valid 32-bit number.
    if (value > (long long)INT_MAX + 1) break;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return (LONG)value;
}

}  // namespace

void ParseCommandLineArgs(LPCTSTR lpszCommandLine, CCommandLineInfo& rCmdInfo, CommandLineArgMap* pMap) {
  std::vector<CString> params = AfxSplitCommandLine(lpszCommandLine);
  for (size_t i = 0; i < params.size(); ++i) {
    std::u16string param(params[i].GetString());
    BOOL isSwitch = IsCommandLineSwitch(param.c_str());
    if (isSwitch) param.erase(0, 1);
    rCmdInfo.ParseParam(param.c_str(), isSwitch, i + 1 == params.size());
    if (pMap == nullptr) continue;
    if (pMap->bucket_count() < kCommandLineMapBuckets) pMap->rehash(kCommandLineMapBuckets);
    // "gototaskid=12" gives the key "gototaskid" and the value "12"; a further '=' stays in the
    // value. A parameter ending in '=' has an empty value, which is not the same as none.
    size_t equals = param.find(u'=');
    if (equals == std::u16string::npos)
      (*pMap)[param] = std::nullopt;
    else
      (*pMap)[param.substr(0, equals)] = param.substr(equals + 1);
  }
}

void ReadTaskIdSwitches(CommandLineArgMap* pMap, CMDLINE_TASK_IDS& ids) {
  if (pMap == nullptr) return;
  for (const auto& [key, value] : *pMap) {
    // Text without digits converts to 0, which means no task.
    if (!value) continue;
    if (CString(key.c_str()).CompareNoCase(u"gototaskid") == 0)
      ids.nGotoTaskID = ToLong(*value);
    else if (CString(key.c_str()).CompareNoCase(u"compltaskid") == 0)
      ids.nCompleteTaskID = ToLong(*value);
  }
  pMap->clear();
}

CString AbsoluteCommandLine(LPCTSTR lpszCommandLine) {
  CString line;
  for (const CString& param : AfxSplitCommandLine(lpszCommandLine)) {
    std::u16string text(param.GetString());
    if (!IsCommandLineSwitch(text.c_str())) text = platform::AbsolutePlatformPath(text);
    if (!line.IsEmpty()) line += u" ";
    // An empty parameter is quoted too, or it would vanish when the line is split again.
    const bool quote = text.empty() || text.find_first_of(u" \t") != std::u16string::npos;
    line += quote ? CString(u"\"") + text.c_str() + u"\"" : CString(text.c_str());
  }
  return line;
}

COMMAND_LINE_ASKS ReadCommandLine(LPCTSTR lpszCommandLine) {
  CCommandLineInfo info;
  info.m_nShellCommand = CCommandLineInfo::FileNothing;
  CommandLineArgMap map(kCommandLineMapBuckets);
  ParseCommandLineArgs(lpszCommandLine, info, &map);
  COMMAND_LINE_ASKS asks;
  asks.strFile = info.m_strFileName;
  ReadTaskIdSwitches(&map, asks.ids);
  return asks;
}

void GetCommandLineTaskIds(CMDLINE_TASK_IDS& ids) {
  CWinApp* app = AfxGetApp();
  // The framework's copy of the line is preferred; the system's is read when there is no
  // application object or it holds none.
  ids = ReadCommandLine(app != nullptr && app->m_lpCmdLine != nullptr ? app->m_lpCmdLine : GetCommandLine()).ids;
}
