// CCommandLineInfo: what the application's command line asks for. The
// application splits the line (CWinApp::ParseCommandLine) and hands each
// parameter to ParseParam, switches ('-' or '/' dropped) flagged; the first
// plain parameter is the file to open, also when the shell command was set
// to FileNothing beforehand. ProcessShellCommand carries it out.
// Used on the application's main thread.
#pragma once

#include "platform/base/String.h"
#include "platform/gui/Object.h"

#include <vector>

class CCommandLineInfo : public CObject {
 public:
  enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppUnregister, FileNothing = -1 };

  CCommandLineInfo() = default;

  // bFlag: the parameter was a switch; bLast: it is the line's last one.
  virtual void ParseParam(LPCTSTR pszParam, BOOL bFlag, BOOL bLast);

  BOOL m_bShowSplash = TRUE;
  BOOL m_bRunEmbedded = FALSE;
  BOOL m_bRunAutomated = FALSE;
  int m_nShellCommand = FileNew;
  CString m_strFileName;
};

// Whether a parameter is a switch: it starts with '-', or with '/' when it is
// not a host path (a '/' or '\' further on, or an existing file: on this
// platform "/home/ann/Work.vbd" names a file, "/gototaskid=17" is a switch).
bool IsCommandLineSwitch(LPCTSTR pszParam);

// The framework's tokenizer: blanks separate parameters, double quotes group
// blanks into one (the quotes themselves dropped); a parameter longer than
// 519 characters is cut there.
std::vector<CString> AfxSplitCommandLine(LPCTSTR lpCmdLine);
constexpr int AFX_MAX_COMMAND_PARAM = 519;
