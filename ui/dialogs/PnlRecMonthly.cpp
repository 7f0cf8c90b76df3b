/*
 * Offers three ways to repeat by month behind three option buttons, and the checked button decides
 * which boxes count. Changing a box checks its option, LoadFromPattern checks the one that fits
 * the pattern, and SaveToPattern and GetInterval read the boxes of whichever is checked. The
 * recurrence type is read here but not written, so the page has to set it before the save. Loading
 * and saving need a pattern and a created window.
 */
#include "ui/dialogs/PnlRecMonthly.h"

#include "model/RecurrencePattern.h"
#include "platform/gui/MessageMap.h"
#include "resources/include/recurrence_dialogs.rh"
#include "ui/dialogs/DialogLayout.h"
#include "ui/dialogs/RecurrenceControls.h"
#include "ui/dialogs/WeekdayKinds.h"

// The interval boxes can be typed in as well as picked from, so they route both notifications; the
// other lists route only a new selection.
BEGIN_MESSAGE_MAP(CPnlRecMonthly, CMyDialog)
  ON_WM_SIZE()
  ON_WM_CTLCOLOR()
  ON_CBN_SELCHANGE(IDC_MONTHLY_DAY_OF_MONTH, &CPnlRecMonthly::OnDayChanged)
  ON_CBN_SELCHANGE(IDC_MONTHLY_INTERVAL, &CPnlRecMonthly::OnDayChanged)
  ON_CBN_EDITCHANGE(IDC_MONTHLY_INTERVAL, &CPnlRecMonthly::OnDayChanged)
  ON_CBN_SELCHANGE(IDC_MONTHLY_INSTANCE, &CPnlRecMonthly::OnTheChanged)
  ON_CBN_SELCHANGE(IDC_MONTHLY_KIND, &CPnlRecMonthly::OnTheChanged)
  ON_CBN_SELCHANGE(IDC_MONTHLY_THE_INTERVAL, &CPnlRecMonthly::OnTheChanged)
  ON_CBN_EDITCHANGE(IDC_MONTHLY_THE_INTERVAL, &CPnlRecMonthly::OnTheChanged)
  ON_CBN_SELCHANGE(IDC_MONTHLY_REGEN_INTERVAL, &CPnlRecMonthly::OnRegenerateChanged)
  ON_CBN_EDITCHANGE(IDC_MONTHLY_REGEN_INTERVAL, &CPnlRecMonthly::OnRegenerateChanged)
END_MESSAGE_MAP()

CPnlRecMonthly::CPnlRecMonthly(CTodoItem* item, CRecurrencePattern* pattern, CWnd* page)
    : CMyDialog(IDD_PNL_REC_MONTHLY, page), m_pItem(item), m_pPattern(pattern) {}

CPnlRecMonthly::~CPnlRecMonthly() = default;

void CPnlRecMonthly::DoDataExchange(CDataExchange* pDX) {
  CMyDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_MONTHLY_DAY_OF_MONTH, m_dayOfMonth);
  DDX_Control(pDX, IDC_MONTHLY_INTERVAL, m_interval);
  DDX_Control(pDX, IDC_MONTHLY_INSTANCE, m_instance);
  DDX_Control(pDX, IDC_MONTHLY_KIND, m_kind);
  DDX_Control(pDX, IDC_MONTHLY_THE_INTERVAL, m_theInterval);
  DDX_Control(pDX, IDC_MONTHLY_REGEN_INTERVAL, m_regenerate);
}

BOOL CPnlRecMonthly::OnInitDialog() {
  CMyDialog::OnInitDialog();
  for (CMyComboBox* box : {&m_interval, &m_theInterval, &m_regenerate}) {
    box->LimitText(3);
    box->SetCurSel(0);
  }
  for (CMyComboBox* list : {&m_dayOfMonth, &m_instance, &m_kind}) list->SetCurSel(0);
  SelectOption(IDC_MONTHLY_DAY);
  return TRUE;
}

void CPnlRecMonthly::SelectOption(int id) {
  // The choice lives in the buttons themselves: IsThe and IsRegenerate read the check back, and no
  // field keeps a copy.
  rec_controls::CheckOption(*this, {IDC_MONTHLY_DAY, IDC_MONTHLY_THE, IDC_MONTHLY_REGENERATE}, id);
}

void CPnlRecMonthly::OnDayChanged() { SelectOption(IDC_MONTHLY_DAY); }
void CPnlRecMonthly::OnTheChanged() { SelectOption(IDC_MONTHLY_THE); }
void CPnlRecMonthly::OnRegenerateChanged() { SelectOption(IDC_MONTHLY_REGENERATE); }

// The presets fill lists without calling SelectOption, so the checked option stays as it was.
void CPnlRecMonthly::PresetDay(int day) { rec_controls::SelectIndex(m_dayOfMonth, day - 1); }
// Entries 0 to 2 come before the days of the week, so Sunday (1) lands on index 3 and Saturday (7)
// on index 9.
void CPnlRecMonthly::PresetWeekday(int weekday) { rec_controls::SelectIndex(m_kind, weekday + 2); }
void CPnlRecMonthly::PresetWeekOfMonth(int week) { rec_controls::SelectIndex(m_instance, week - 1); }

void CPnlRecMonthly::LoadFromPattern() {
  if (m_pPattern == nullptr || m_hWnd == nullptr) return;
  // The type is tested before the completion flag, so an Nth pattern shows as "The" whatever that
  // flag says. Only the boxes of the option found are filled; the others keep their contents.
  if (m_pPattern->GetRecurrenceType() == RecurrenceMonthNth) {
    SelectOption(IDC_MONTHLY_THE);
    rec_controls::SelectIndex(m_kind, MaskToWeekdayKind(m_pPattern->GetDayOfWeekMask()));
    rec_controls::SelectIndex(m_instance, m_pPattern->GetPatternInstance() - 1);
    rec_controls::ShowNumber(m_theInterval, m_pPattern->GetInterval());
  } else if (m_pPattern->GetUseCompletionDate()) {
    SelectOption(IDC_MONTHLY_REGENERATE);
    rec_controls::ShowNumber(m_regenerate, m_pPattern->GetInterval());
  } else {
    SelectOption(IDC_MONTHLY_DAY);
    rec_controls::SelectIndex(m_dayOfMonth, m_pPattern->GetDayOfMonth() - 1);
    rec_controls::ShowNumber(m_interval, m_pPattern->GetInterval());
  }
}

void CPnlRecMonthly::SaveToPattern() {
  if (m_pPattern == nullptr || m_hWnd == nullptr) return;
  if (IsThe()) {
    m_pPattern->SetDayOfWeekMask(WeekdayKindToMask(m_kind.GetCurSel()));
    // List positions start at 0 and instances at 1: the third entry, index 2, is saved as 3.
    m_pPattern->SetPatternInstance(m_instance.GetCurSel() + 1);
    m_pPattern->SetInterval(rec_controls::ReadNumber(m_theInterval));
  } else if (IsRegenerate()) {
    m_pPattern->SetInterval(rec_controls::ReadNumber(m_regenerate));
    m_pPattern->SetUseCompletionDate(TRUE);
  } else {
    m_pPattern->SetDayOfMonth(m_dayOfMonth.GetCurSel() + 1);
    m_pPattern->SetInterval(rec_controls::ReadNumber(m_interval));
    m_pPattern->SetUseCompletionDate(FALSE);
  }
}

BOOL CPnlRecMonthly::IsRegenerate() const { return rec_controls::IsChecked(*this, IDC_MONTHLY_REGENERATE); }
BOOL CPnlRecMonthly::IsThe() const { return rec_controls::IsChecked(*this, IDC_MONTHLY_THE); }

int CPnlRecMonthly::GetInterval() const {
  if (IsThe()) return rec_controls::ReadNumber(m_theInterval);
  return rec_controls::ReadNumber(IsRegenerate() ? m_regenerate : m_interval);
}

void CPnlRecMonthly::OnSize(UINT nType, int cx, int cy) {
  CMyDialog::OnSize(nType, cx, cy);
  // A size message can arrive while the dialog is being created, before DoDataExchange has
  // attached the controls.
  if (m_kind.GetSafeHwnd() == nullptr) return;
  // The weekday kind reaches to the right edge, however narrow the screen.
  const RECT kind = dialog_layout::ChildRect(*this, IDC_MONTHLY_KIND);
  // Leaves 5 pixels free at the right: with cx 240 and the list at x 60, the width is 175 and the
  // list ends at 235.
  dialog_layout::StretchRow(*this, IDC_MONTHLY_KIND, kind.left, cx - 5 - kind.left);
}

HBRUSH CPnlRecMonthly::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  // Without a brush from the shared page colors, the base class picks one.
  HBRUSH brush = rec_controls::PageColors(pDC, nCtlColor);
  return brush != nullptr ? brush : CMyDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}
