/*
 * Edits a yearly pattern through three option buttons, each with its own lists; changing a list
 * checks its option. Creation fills the lists with defaults and then loads the pattern over them,
 * so the pattern's values are in place before the page calls anything else. SaveToPattern writes
 * the fields of the checked option and leaves the recurrence type to the page. The presets change
 * lists but not the option.
 */
#include "ui/dialogs/PnlRecYearly.h"

#include "model/RecurrencePattern.h"
#include "platform/gui/MessageMap.h"
#include "resources/include/recurrence_dialogs.rh"
#include "ui/dialogs/DialogLayout.h"
#include "ui/dialogs/RecurrenceControls.h"
#include "ui/dialogs/WeekdayKinds.h"

BEGIN_MESSAGE_MAP(CPnlRecYearly, CMyDialog)
  ON_WM_SIZE()
  ON_WM_CTLCOLOR()
  ON_CBN_SELCHANGE(IDC_YEARLY_MONTH, &CPnlRecYearly::OnEveryChanged)
  ON_CBN_SELCHANGE(IDC_YEARLY_DAY_OF_MONTH, &CPnlRecYearly::OnEveryChanged)
  ON_CBN_SELCHANGE(IDC_YEARLY_INSTANCE, &CPnlRecYearly::OnTheChanged)
  ON_CBN_SELCHANGE(IDC_YEARLY_KIND, &CPnlRecYearly::OnTheChanged)
  ON_CBN_SELCHANGE(IDC_YEARLY_THE_MONTH, &CPnlRecYearly::OnTheChanged)
  ON_CBN_SELCHANGE(IDC_YEARLY_REGEN_INTERVAL, &CPnlRecYearly::OnRegenerateChanged)
END_MESSAGE_MAP()

CPnlRecYearly::CPnlRecYearly(CTodoItem* item, CRecurrencePattern* pattern, CWnd* page)
    : CMyDialog(IDD_PNL_REC_YEARLY, page), m_pItem(item), m_pPattern(pattern) {}

CPnlRecYearly::~CPnlRecYearly() = default;

void CPnlRecYearly::DoDataExchange(CDataExchange* pDX) {
  CMyDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_YEARLY_MONTH, m_month);
  DDX_Control(pDX, IDC_YEARLY_DAY_OF_MONTH, m_dayOfMonth);
  DDX_Control(pDX, IDC_YEARLY_INSTANCE, m_instance);
  DDX_Control(pDX, IDC_YEARLY_KIND, m_kind);
  DDX_Control(pDX, IDC_YEARLY_THE_MONTH, m_theMonth);
  DDX_Control(pDX, IDC_YEARLY_REGEN_INTERVAL, m_regenerate);
}

BOOL CPnlRecYearly::OnInitDialog() {
  CMyDialog::OnInitDialog();
  // Loading fills only the lists its case needs, so each list gets its first entry beforehand.
  for (CMyComboBox* list : {&m_month, &m_dayOfMonth, &m_instance, &m_kind, &m_theMonth, &m_regenerate})
    list->SetCurSel(0);
  // Loading a pattern that is not yearly checks no option, and then this one stays.
  SelectOption(IDC_YEARLY_EVERY);
  LoadFromPattern();
  return TRUE;
}

void CPnlRecYearly::SelectOption(int id) {
  rec_controls::CheckOption(*this, {IDC_YEARLY_EVERY, IDC_YEARLY_THE, IDC_YEARLY_REGENERATE}, id);
}

void CPnlRecYearly::OnEveryChanged() { SelectOption(IDC_YEARLY_EVERY); }
void CPnlRecYearly::OnTheChanged() { SelectOption(IDC_YEARLY_THE); }
void CPnlRecYearly::OnRegenerateChanged() { SelectOption(IDC_YEARLY_REGENERATE); }

void CPnlRecYearly::PresetDay(int day) { rec_controls::SelectIndex(m_dayOfMonth, day - 1); }
// Both month lists move together, so the month is the same whichever of "Every" and "The" is
// chosen.
void CPnlRecYearly::PresetMonth(int month) {
  rec_controls::SelectIndex(m_month, month - 1);
  rec_controls::SelectIndex(m_theMonth, month - 1);
}
void CPnlRecYearly::PresetWeekday(int weekday) { rec_controls::SelectIndex(m_kind, weekday + 2); }
void CPnlRecYearly::PresetWeekOfMonth(int week) { rec_controls::SelectIndex(m_instance, week - 1); }

void CPnlRecYearly::LoadFromPattern() {
  if (m_pPattern == nullptr || m_hWnd == nullptr) return;
  switch (m_pPattern->GetRecurrenceType()) {
    // The completion flag is not looked at for this type; only a plain yearly pattern can show as
    // regenerating.
    case RecurrenceYearNth:
      SelectOption(IDC_YEARLY_THE);
      rec_controls::SelectIndex(m_kind, MaskToWeekdayKind(m_pPattern->GetDayOfWeekMask()));
      rec_controls::SelectIndex(m_instance, m_pPattern->GetPatternInstance() - 1);
      rec_controls::SelectIndex(m_theMonth, m_pPattern->GetMonthOfYear() - 1);
      break;
    case RecurrenceYearly:
      if (m_pPattern->GetUseCompletionDate()) {
        SelectOption(IDC_YEARLY_REGENERATE);
        rec_controls::ShowNumber(m_regenerate, m_pPattern->GetInterval());
      } else {
        SelectOption(IDC_YEARLY_EVERY);
        rec_controls::SelectIndex(m_dayOfMonth, m_pPattern->GetDayOfMonth() - 1);
        rec_controls::SelectIndex(m_month, m_pPattern->GetMonthOfYear() - 1);
      }
      break;
    default:  // another kind: the lists start from the pattern's day fields
      // The instance and regenerate lists keep their entries here, while the month goes into both
      // month lists.
      rec_controls::SelectIndex(m_dayOfMonth, m_pPattern->GetDayOfMonth() - 1);
      PresetMonth(m_pPattern->GetMonthOfYear());
      rec_controls::SelectIndex(m_kind, MaskToWeekdayKind(m_pPattern->GetDayOfWeekMask()));
      break;
  }
}

void CPnlRecYearly::SaveToPattern() {
  if (m_pPattern == nullptr || m_hWnd == nullptr) return;
  // This option ends here: the interval and the completion flag keep the values they had before
  // the save.
  if (IsThe()) {
    m_pPattern->SetDayOfWeekMask(WeekdayKindToMask(m_kind.GetCurSel()));
    m_pPattern->SetPatternInstance(m_instance.GetCurSel() + 1);
    m_pPattern->SetMonthOfYear(m_theMonth.GetCurSel() + 1);
    return;
  }
  // Day and month are saved for both remaining options, so a regenerating pattern also carries a
  // date from the "Every" lists.
  m_pPattern->SetDayOfMonth(m_dayOfMonth.GetCurSel() + 1);
  m_pPattern->SetMonthOfYear(m_month.GetCurSel() + 1);
  if (IsRegenerate()) {
    m_pPattern->SetInterval(rec_controls::ReadNumber(m_regenerate));
    m_pPattern->SetUseCompletionDate(TRUE);
  } else {
    m_pPattern->SetUseCompletionDate(FALSE);
  }
}

BOOL CPnlRecYearly::IsRegenerate() const { return rec_controls::IsChecked(*this, IDC_YEARLY_REGENERATE); }
BOOL CPnlRecYearly::IsThe() const { return rec_controls::IsChecked(*this, IDC_YEARLY_THE); }

// Only the regenerate option has an interval list; the other two repeat every year.
int CPnlRecYearly::GetInterval() const { return IsRegenerate() ? rec_controls::ReadNumber(m_regenerate) : 1; }

void CPnlRecYearly::OnSize(UINT nType, int cx, int cy) {
  CMyDialog::OnSize(nType, cx, cy);
  // The rows are measured from the attached controls, so a size message that comes earlier is
  // passed over.
  if (m_kind.GetSafeHwnd() == nullptr) return;
  // The day sits at the right edge with the month before it; the weekday
  // kind reaches to the edge, however narrow the screen.
  const RECT day = dialog_layout::ChildRect(*this, IDC_YEARLY_DAY_OF_MONTH);
  const RECT month = dialog_layout::ChildRect(*this, IDC_YEARLY_MONTH);
  // With cx 240 and a day list 40 wide, the day starts at 195 and ends 5 pixels before the edge. A
  // month list at x 60 then gets 195 - 4 - 60 = 131, which leaves a gap of 4.
  const int dayLeft = cx - 5 - (day.right - day.left);
  dialog_layout::MoveToX(*this, IDC_YEARLY_DAY_OF_MONTH, dayLeft);
  dialog_layout::StretchRow(*this, IDC_YEARLY_MONTH, month.left, dayLeft - 4 - month.left);
  const RECT kind = dialog_layout::ChildRect(*this, IDC_YEARLY_KIND);
  dialog_layout::StretchRow(*this, IDC_YEARLY_KIND, kind.left, cx - 5 - kind.left);
}

HBRUSH CPnlRecYearly::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  HBRUSH brush = rec_controls::PageColors(pDC, nCtlColor);
  return brush != nullptr ? brush : CMyDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}
