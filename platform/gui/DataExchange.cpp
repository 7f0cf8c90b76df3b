/*
 * Moves values between a dialog's members and its controls, in the direction m_bSaveAndValidate
 * gives. The DDX calls find their control through PrepareCtrl or PrepareEditCtrl, which record it
 * in the exchange, and the DDV calls act on that recorded control. A DDV call therefore has to
 * come right after the DDX call for the same field.
 */
#include "platform/gui/DataExchange.h"

#include "platform/gui/Window.h"
#include "platform/gui/Wnd.h"

namespace {
// Messages of the button, edit, combo and list controls.
constexpr UINT kBmGetCheck = 0x00F0;
constexpr UINT kBmSetCheck = 0x00F1;
constexpr UINT kEmLimitText = 0x00C5;
constexpr UINT kCbGetCurSel = 0x0147;
constexpr UINT kCbSetCurSel = 0x014E;
constexpr UINT kLbSetCurSel = 0x0186;
constexpr UINT kLbGetCurSel = 0x0188;
}  // namespace

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

HWND CDataExchange::PrepareCtrl(int nIDC) {
  HWND h = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC) : nullptr;
  // Recorded even when null, so that a later Fail cannot put the focus on the control of an
  // earlier field.
  m_hWndLastControl = h;
  m_bEditLastControl = FALSE;
  if (!h) m_bFailed = TRUE;  // a binding to a control the template lacks
  return h;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
  HWND h = PrepareCtrl(nIDC);
  m_bEditLastControl = h != nullptr;
  return h;
}

void CDataExchange::Fail() {
  // The focus moves only while saving, when there is user input to correct; while loading just the
  // flag is set.
  if (m_bSaveAndValidate && m_hWndLastControl && ::IsWindow(m_hWndLastControl)) ::SetFocus(m_hWndLastControl);
  m_bFailed = TRUE;
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  // DoDataExchange runs on every UpdateData, but a wrapper may be attached only once, so one that
  // has a window is skipped.
  if (pDX->m_bFailed || rControl.m_hWnd) return;
  HWND h = pDX->PrepareCtrl(nIDC);
  if (h && !rControl.SubclassWindow(h)) pDX->Fail();
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  if (pDX->m_bFailed) return;
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (!h) return;
  if (pDX->m_bSaveAndValidate) {
    CWnd::FromHandle(h)->GetWindowText(value);
  } else {
    ::SetWindowText(h, value);
  }
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
  if (pDX->m_bFailed) return;
  if (!pDX->PrepareEditCtrl(nIDC)) return;
  if (pDX->m_bSaveAndValidate) {
    BOOL ok = FALSE;
    int v = (int)pDX->m_pDlgWnd->GetDlgItemInt(nIDC, &ok, TRUE);
    // The member keeps its old value when the text is not a number.
    if (!ok) return pDX->Fail();
    value = v;
  } else {
    // The cast keeps the bits and TRUE has them read as signed: -5 travels as 4294967291 and shows
    // as -5.
    pDX->m_pDlgWnd->SetDlgItemInt(nIDC, (UINT)value, TRUE);
  }
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) {
  if (pDX->m_bFailed) return;
  if (!pDX->PrepareEditCtrl(nIDC)) return;
  if (pDX->m_bSaveAndValidate) {
    BOOL ok = FALSE;
    UINT v = pDX->m_pDlgWnd->GetDlgItemInt(nIDC, &ok, FALSE);
    if (!ok) return pDX->Fail();
    value = v;
  } else {
    pDX->m_pDlgWnd->SetDlgItemInt(nIDC, value, FALSE);
  }
}

namespace {

// Serves check boxes, combo boxes and lists alike, because their get messages return the value and
// their set messages take it in wParam. For combo boxes and lists -1 means no selection, in both
// directions.
void ExchangeIndex(CDataExchange* pDX, int nIDC, int& value, UINT getMsg, UINT setMsg) {
  if (pDX->m_bFailed) return;
  HWND h = pDX->PrepareCtrl(nIDC);
  if (!h) return;
  if (pDX->m_bSaveAndValidate) {
    value = (int)::SendMessage(h, getMsg, 0, 0);
  } else {
    ::SendMessage(h, setMsg, (WPARAM)value, 0);
  }
}

}  // namespace

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) { ExchangeIndex(pDX, nIDC, value, kBmGetCheck, kBmSetCheck); }
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
  ExchangeIndex(pDX, nIDC, index, kCbGetCurSel, kCbSetCurSel);
}
void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) {
  ExchangeIndex(pDX, nIDC, index, kLbGetCurSel, kLbSetCurSel);
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
  if (pDX->m_bFailed) return;
  if (pDX->m_bSaveAndValidate) {
    // A text of exactly nChars characters passes.
    if (value.GetLength() > nChars) pDX->Fail();
  } else if (pDX->m_bEditLastControl && pDX->m_hWndLastControl) {
    ::SendMessage(pDX->m_hWndLastControl, kEmLimitText, (WPARAM)nChars, 0);
  }
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
  if (pDX->m_bFailed || !pDX->m_bSaveAndValidate) return;
  // Both bounds are allowed values.
  if (value < minVal || value > maxVal) pDX->Fail();
}
