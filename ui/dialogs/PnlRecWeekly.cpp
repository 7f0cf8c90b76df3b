/*
 * Edits a weekly pattern with two options, each with its own interval box, and seven day buttons.
 * The pressed days are kept in m_selected, not in the buttons: clicks, presets and loading all
 * change that array through SetDay, which asks the button to repaint, and OnDrawItem paints from
 * it. GetDayMask and SetDayMask translate between the array and the pattern's bit mask. The window
 * has to exist before loading or saving does anything.
 */
#include "ui/dialogs/PnlRecWeekly.h"

#include "model/DateUtils.h"
#include "model/RecurrencePattern.h"
#include "model/TodoItem.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/Window.h"
#include "platform/gui/controls/MessageBox.h"
#include "resources/include/recurrence_dialogs.rh"
#include "storage/CommonHelpers.h"
#include "ui/dialogs/DialogLayout.h"
#include "ui/dialogs/RecurrenceControls.h"
#include "ui/dialogs/ToggleButtonPainter.h"

// The day ids must stay consecutive from IDC_WEEKLY_SUNDAY: the click range, the control exchange
// and the drawing all count from it.
BEGIN_MESSAGE_MAP(CPnlRecWeekly, CMyDialog)
  ON_WM_SIZE()
  ON_WM_CTLCOLOR()
  ON_WM_DRAWITEM()
  ON_CBN_SELCHANGE(IDC_WEEKLY_INTERVAL, &CPnlRecWeekly::OnEveryChanged)
  ON_CBN_EDITCHANGE(IDC_WEEKLY_INTERVAL, &CPnlRecWeekly::OnEveryChanged)
  ON_CBN_SELCHANGE(IDC_WEEKLY_REGEN_INTERVAL, &CPnlRecWeekly::OnRegenerateChanged)
  ON_CBN_EDITCHANGE(IDC_WEEKLY_REGEN_INTERVAL, &CPnlRecWeekly::OnRegenerateChanged)
  ON_CONTROL_RANGE(BN_CLICKED, IDC_WEEKLY_SUNDAY, IDC_WEEKLY_SUNDAY + 6, &CPnlRecWeekly::OnDayClicked)
END_MESSAGE_MAP()

CPnlRecWeekly::CPnlRecWeekly(CTodoItem* item, CRecurrencePattern* pattern, CWnd* page)
    : CMyDialog(IDD_PNL_REC_WEEKLY, page), m_pItem(item), m_pPattern(pattern) {}

CPnlRecWeekly::~CPnlRecWeekly() = default;

void CPnlRecWeekly::DoDataExchange(CDataExchange* pDX) {
  CMyDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_WEEKLY_INTERVAL, m_every);
  DDX_Control(pDX, IDC_WEEKLY_REGEN_INTERVAL, m_regenerate);
  for (int i = 0; i < kDayCount; ++i) DDX_Control(pDX, IDC_WEEKLY_SUNDAY + i, m_days[i]);
}

BOOL CPnlRecWeekly::OnInitDialog() {
  CMyDialog::OnInitDialog();
  m_every.LimitText(3);
  m_regenerate.LimitText(3);
  m_every.SetCurSel(0);
  m_regenerate.SetCurSel(0);
  SelectOption(IDC_WEEKLY_EVERY);
  DATE due = m_pItem != nullptr ? m_pItem->GetDueDateTime(FALSE).m_dt : 0.0;
  // A due date of 100 or less (up to the start of 9 April 1900 in OLE dates) counts as none, and
  // today's weekday is preset instead.
  if (due <= 100.0) due = COleDateTime::GetCurrentTime().m_dt;
  SetDayMask(DayOfWeekToMask(COleDateTime(due).GetDayOfWeek()));
  return TRUE;
}

void CPnlRecWeekly::SelectOption(int id) {
  rec_controls::CheckOption(*this, {IDC_WEEKLY_EVERY, IDC_WEEKLY_REGENERATE}, id);
}

void CPnlRecWeekly::OnEveryChanged() { SelectOption(IDC_WEEKLY_EVERY); }

void CPnlRecWeekly::OnRegenerateChanged() { SelectOption(IDC_WEEKLY_REGENERATE); }

void CPnlRecWeekly::SetDay(int index, BOOL selected) {
  m_selected[index] = selected;
  // Before the window is created only the array changes; the button is painted from it later.
  if (m_days[index].GetSafeHwnd() != nullptr) m_days[index].Invalidate();
}

int CPnlRecWeekly::GetDayMask() const {
  int mask = 0;
  // Index 0 is Sunday, day number 1. Monday and Friday (indexes 1 and 5, days 2 and 6) give 4 + 64
  // = 68.
  for (int i = 0; i < kDayCount; ++i)
    if (m_selected[i]) mask |= DayOfWeekToMask(i + 1);
  return mask;
}

void CPnlRecWeekly::SetDayMask(int mask) {
  for (int i = 0; i < kDayCount; ++i) SetDay(i, (mask & DayOfWeekToMask(i + 1)) != 0);
}

void CPnlRecWeekly::OnDayClicked(UINT id) {
  const int index = static_cast<int>(id) - IDC_WEEKLY_SUNDAY;
  SelectOption(IDC_WEEKLY_EVERY);
  SetDay(index, !m_selected[index]);
  // An empty mask means the clicked day was the last one chosen, so pressing that same day again
  // restores the earlier choice once the message is closed.
  if (GetDayMask() == 0) {
    CString text;
    text.LoadString(IDS_ONE_WEEKDAY_NEEDED);
    ::MessageBox(m_hWnd, text, kProductName, MB_OK | MB_ICONSTOP);
    SetDay(index, TRUE);
  }
}

void CPnlRecWeekly::LoadFromPattern() {
  if (m_pPattern == nullptr || m_hWnd == nullptr) return;
  // The day buttons are left alone in this case; they keep the days shown before.
  if (m_pPattern->GetUseCompletionDate()) {
    SelectOption(IDC_WEEKLY_REGENERATE);
    rec_controls::ShowNumber(m_regenerate, m_pPattern->GetInterval());
  } else {
    SelectOption(IDC_WEEKLY_EVERY);
    rec_controls::ShowNumber(m_every, m_pPattern->GetInterval());
    // A mask without any day (from a damaged file) keeps the days shown.
    if ((m_pPattern->GetDayOfWeekMask() & DAYMASK_EVERY_DAY) != 0) SetDayMask(m_pPattern->GetDayOfWeekMask());
  }
}

void CPnlRecWeekly::SaveToPattern() {
  if (m_pPattern == nullptr || m_hWnd == nullptr) return;
  // The days are saved with either option, so a pattern that counts from completion carries them
  // too.
  m_pPattern->SetDayOfWeekMask(GetDayMask());
  m_pPattern->SetInterval(GetInterval());
  m_pPattern->SetUseCompletionDate(IsRegenerate());
}

BOOL CPnlRecWeekly::IsRegenerate() const { return rec_controls::IsChecked(*this, IDC_WEEKLY_REGENERATE); }

int CPnlRecWeekly::GetInterval() const { return rec_controls::ReadNumber(IsRegenerate() ? m_regenerate : m_every); }

void CPnlRecWeekly::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct) {
  const int index = nIDCtl - IDC_WEEKLY_SUNDAY;
  // Controls outside the seven ids go to the base class; the range check also keeps m_selected
  // from being read out of bounds.
  if (lpDrawItemStruct == nullptr || index < 0 || index >= kDayCount) {
    CMyDialog::OnDrawItem(nIDCtl, lpDrawItemStruct);
    return;
  }
  DrawToggleButton(*lpDrawItemStruct, m_selected[index]);
}

void CPnlRecWeekly::OnSize(UINT nType, int cx, int cy) {
  CMyDialog::OnSize(nType, cx, cy);
  if (m_days[0].GetSafeHwnd() == nullptr) return;
  // The days in a row from Sunday's place, each as wide as Sunday and
  // overlapping its left neighbour by one pixel.
  RECT first = dialog_layout::ChildRect(*this, IDC_WEEKLY_SUNDAY);
  // Sunday itself stays put. With Sunday 30 wide at x 10 the step is 29, so Monday starts at 39
  // and Saturday at 184.
  const int width = first.right - first.left;
  for (int i = 1; i < kDayCount; ++i)
    m_days[i].SetWindowPos(nullptr, first.left + i * (width - 1), first.top, width, first.bottom - first.top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
}

HBRUSH CPnlRecWeekly::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  HBRUSH brush = rec_controls::PageColors(pDC, nCtlColor);
  return brush != nullptr ? brush : CMyDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}
