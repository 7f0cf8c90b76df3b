// CDataExchange and the DDX/DDV calls: a dialog's DoDataExchange moves values
// between its members and its controls (m_bSaveAndValidate: controls to
// members) and binds wrapper objects to controls (DDX_Control).
//
// A failed check (DDV_..., a number that is no number) marks the exchange
// failed and puts the focus on the control; the calls after it do nothing
// and UpdateData answers FALSE. Used on the dialog's thread.
#pragma once

#include "platform/base/String.h"
#include "platform/gui/WinTypes.h"

class CWnd;

class CDataExchange {
 public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  HWND m_hWndLastControl = nullptr;
  BOOL m_bEditLastControl = FALSE;
  BOOL m_bFailed = FALSE;

  // The control's window (null, and the exchange failed, when there is none).
  HWND PrepareCtrl(int nIDC);
  HWND PrepareEditCtrl(int nIDC);
  void Fail();
};

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
// Saving: fails when the text is longer; loading: limits the edit control.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
