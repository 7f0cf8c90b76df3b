/*
 * Splits a command line into parameters, tells switches from file names, and gathers the
 * parameters into a launch request. ParseParam keeps state between calls, so parameters must come
 * in order, with bLast set on the final one.
 */
#include "platform/gui/CommandLineInfo.h"

#include "platform/system/Path.h"

#include <filesystem>
#include <string_view>

void CCommandLineInfo::ParseParam(LPCTSTR pszParam, BOOL bFlag, BOOL bLast) {
  if (!pszParam) return;
  if (bFlag) {
    CString flag(pszParam);
    if (flag.CompareNoCase(u"nologo") == 0) m_bShowSplash = FALSE;
    else if (flag.CompareNoCase(u"Embedding") == 0) m_bRunEmbedded = TRUE, m_bShowSplash = FALSE;
    else if (flag.CompareNoCase(u"Automation") == 0) m_bRunAutomated = TRUE, m_bShowSplash = FALSE;
    else if (flag.CompareNoCase(u"Unregserver") == 0 || flag.CompareNoCase(u"Unregister") == 0)
      m_nShellCommand = AppUnregister;
  } else if (m_strFileName.IsEmpty() && (m_nShellCommand == FileNew || m_nShellCommand == FileNothing)) {
    m_strFileName = pszParam;
  }
  // Waiting for the last parameter lets a later switch win: "a.vbd /Unregserver" stays
  // AppUnregister.
  if (bLast && (m_nShellCommand == FileNew || m_nShellCommand == FileNothing) && !m_strFileName.IsEmpty())
    m_nShellCommand = FileOpen;
}

bool IsCommandLineSwitch(LPCTSTR pszParam) {
  if (!pszParam || (*pszParam != u'-' && *pszParam != u'/')) return false;
  if (*pszParam == u'-') return true;
  std::u16string_view rest(pszParam + 1);
  if (rest.find_first_of(u"/\\") != std::u16string_view::npos) return false;
  std::error_code ec;
  // The error_code overload does not throw; a failed lookup counts as no file, hence a switch.
  return !std::filesystem::is_regular_file(platform::HostPath(pszParam), ec);
}

std::vector<CString> AfxSplitCommandLine(LPCTSTR lpCmdLine) {
  std::vector<CString> params;
  if (!lpCmdLine) return params;
  LPCTSTR p = lpCmdLine;
  for (;;) {
    while (*p == u' ' || *p == u'\t') ++p;
    if (!*p) break;
    std::u16string param;
    bool quoted = false;
    for (; *p && (quoted || (*p != u' ' && *p != u'\t')); ++p) {
      if (*p == u'"') {
        // Quotes may open inside a parameter: a" "b gives "a b". An unclosed one runs to the end
        // of the line.
        quoted = !quoted;
        continue;
      }
      // Excess characters are still consumed, so they don't start another parameter.
      if (param.size() < (std::size_t)AFX_MAX_COMMAND_PARAM) param.push_back(*p);
    }
    params.emplace_back(param.c_str());
  }
  return params;
}
