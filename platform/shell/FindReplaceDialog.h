// CFindReplaceDialog: the framework's object over the modeless find dialog
// (FindDialog.h). Made with new and Create; it deletes itself when its
// window goes (after the owner heard FR_DIALOGTERM). The owner hears the
// dialog through the message registered as FINDMSGSTRING and finds the
// object with GetNotifier(lParam). Only the find-only form exists here.
// Used on the owner's thread.
#pragma once

#include "platform/base/String.h"
#include "platform/gui/Wnd.h"
#include "platform/shell/FindDialog.h"

class CFindReplaceDialog : public CWnd {
 public:
  CFindReplaceDialog();
  ~CFindReplaceDialog() override;

  // Shows the dialog owned by pParentWnd (its top-level window when null:
  // the main window). Replacing is not offered: bFindDialogOnly must be TRUE.
  BOOL Create(BOOL bFindDialogOnly, LPCTSTR lpszFindWhat, LPCTSTR lpszReplaceWith = nullptr, DWORD dwFlags = FR_DOWN,
              CWnd* pParentWnd = nullptr);

  // The object behind a FINDMSGSTRING notification's lParam (null for none).
  static CFindReplaceDialog* GetNotifier(LPARAM lParam);

  CString GetFindString() const { return CString(m_szFindWhat); }
  BOOL SearchDown() const { return (m_fr.Flags & FR_DOWN) != 0; }
  BOOL FindNext() const { return (m_fr.Flags & FR_FINDNEXT) != 0; }
  BOOL MatchCase() const { return (m_fr.Flags & FR_MATCHCASE) != 0; }
  BOOL MatchWholeWord() const { return (m_fr.Flags & FR_WHOLEWORD) != 0; }
  BOOL IsTerminating() const { return (m_fr.Flags & FR_DIALOGTERM) != 0; }

  FINDREPLACE m_fr{};

  // The dialog's keyboard (Enter finds, Tab moves, Escape closes), as a
  // dialog's message loop would give it.
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  void PostNcDestroy() override;

 private:
  static constexpr int kFindLength = 128;
  TCHAR m_szFindWhat[kFindLength] = {};
};
