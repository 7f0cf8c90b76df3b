/*
 * Switches between five child panels with a row of owner-drawn buttons and passes loading, saving
 * and checking on to the panel shown. OnInitDialog creates the panels and sets m_bPanelsReady,
 * which selecting, loading, saving and layout wait for. m_nCurrentPanel is the shared state: it
 * decides which tab is drawn pressed, which panel is asked, and, with the "the" option of the
 * monthly and yearly panels, which recurrence type results. Selecting a panel also presets its
 * fields from the wizard's occurrence date, so stored values must be loaded after the selection.
 */
#include "ui/dialogs/RecPropPagePattern.h"

#include "model/DateUtils.h"
#include "model/RecurrencePattern.h"
#include "model/TodoItem.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/Window.h"
#include "platform/gui/gdi/Painting.h"
#include "platform/gui/gdi/Screen.h"
#include "resources/include/recurrence_dialogs.rh"
#include "ui/dialogs/DialogLayout.h"
#include "ui/dialogs/RecurrenceControls.h"
#include "ui/dialogs/RecurrenceWizard.h"
#include "ui/dialogs/ToggleButtonPainter.h"

namespace {

constexpr int kTabHeight = 23;  // pixels of a normal screen

// The panel of a tab button (Hourly 1118, then Daily .. Yearly 1114 .. 1117).
int PanelOfTab(UINT id) { return id == IDC_TAB_HOURLY ? 0 : static_cast<int>(id) - IDC_TAB_DAILY + 1; }
// Inverse of PanelOfTab, needed because the hourly tab comes first on screen but has the highest
// id. Index 2 (weekly) gives 1114 + 2 - 1 = 1115, and PanelOfTab(1115) gives 2 again.
UINT TabOfPanel(int index) { return index == 0 ? IDC_TAB_HOURLY : static_cast<UINT>(IDC_TAB_DAILY + index - 1); }

}  // namespace

IMPLEMENT_DYNCREATE(CRecPropPagePattern, CPropertyPage)

BEGIN_MESSAGE_MAP(CRecPropPagePattern, CPropertyPage)
  ON_WM_SIZE()
  ON_WM_CTLCOLOR()
  ON_WM_DRAWITEM()
  ON_CONTROL_RANGE(BN_CLICKED, IDC_TAB_DAILY, IDC_TAB_HOURLY, &CRecPropPagePattern::OnTabClicked)
END_MESSAGE_MAP()

CRecPropPagePattern::CRecPropPagePattern() : CRecPropPagePattern(nullptr, nullptr) {}

CRecPropPagePattern::CRecPropPagePattern(CTodoItem* item, CRecurrencePattern* pattern)
    : CPropertyPage(IDD_REC_PAGE_PATTERN),
      m_hourly(item, pattern, this),
      m_daily(item, pattern, this),
      m_weekly(item, pattern, this),
      m_monthly(item, pattern, this),
      m_yearly(item, pattern, this),
      m_pItem(item),
      m_pPattern(pattern) {}

CRecPropPagePattern::~CRecPropPagePattern() = default;

void CRecPropPagePattern::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_TAB_HOURLY, m_tabHourly);
  DDX_Control(pDX, IDC_TAB_YEARLY, m_tabYearly);
  DDX_Control(pDX, IDC_TAB_WEEKLY, m_tabWeekly);
  DDX_Control(pDX, IDC_TAB_MONTHLY, m_tabMonthly);
  DDX_Control(pDX, IDC_TAB_DAILY, m_tabDaily);
}

BOOL CRecPropPagePattern::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  m_hourly.Create(IDD_PNL_REC_HOURLY, this);
  m_daily.Create(IDD_PNL_REC_DAILY, this);
  m_weekly.Create(IDD_PNL_REC_WEEKLY, this);
  m_monthly.Create(IDD_PNL_REC_MONTHLY, this);
  m_yearly.Create(IDD_PNL_REC_YEARLY, this);
  // Filled by enum value, not by creation order, because Panel() and the layout loop index this
  // array. Until then its entries are null.
  m_panels[kHourly] = &m_hourly;
  m_panels[kDaily] = &m_daily;
  m_panels[kWeekly] = &m_weekly;
  m_panels[kMonthly] = &m_monthly;
  m_panels[kYearly] = &m_yearly;
  m_bPanelsReady = TRUE;
  // Sizes that came before the panels were ready were not applied to them, so the layout is run
  // once by hand with the present client size.
  RECT client{};
  GetClientRect(&client);
  OnSize(SIZE_RESTORED, client.right, client.bottom);
  SetModified(FALSE);
  return TRUE;
}

// Answers null for -1, the state before the first selection, so callers can test the result
// instead of the range.
CMyDialog* CRecPropPagePattern::Panel(int index) const {
  return index >= 0 && index < kPanelCount ? m_panels[index] : nullptr;
}

void CRecPropPagePattern::PresetFromOccurrence() {
  DATE occurrence = 0.0;
  // Without a wizard or a usable date the panels keep what they hold. Values up to 100.0, which
  // are days in the first months of 1900, count as no date.
  if (m_pWizard == nullptr || !m_pWizard->GetOccurrenceDate(&occurrence) || occurrence <= 100.0) return;
  const COleDateTime date(occurrence);
  const int day = date.GetDay();
  const int weekday = date.GetDayOfWeek();
  const int week = GetWeekOfMonth(occurrence);
  m_monthly.PresetDay(day);
  m_monthly.PresetWeekday(weekday);
  m_monthly.PresetWeekOfMonth(week);
  m_yearly.PresetDay(day);
  m_yearly.PresetMonth(date.GetMonth());
  m_yearly.PresetWeekday(weekday);
  m_yearly.PresetWeekOfMonth(week);
  // Replaces the whole weekly mask with the occurrence's single weekday; several chosen days
  // survive only if the weekly panel is loaded afterwards.
  m_weekly.SetDayMask(DayOfWeekToMask(weekday));
}

void CRecPropPagePattern::SelectPanel(int index) {
  if (!m_bPanelsReady || Panel(index) == nullptr) return;
  if (CMyDialog* shown = Panel(m_nCurrentPanel)) {
    // Ends any capture or open menu of the old panel before it is hidden, so that it does not go
    // on taking input unseen.
    shown->SendMessage(WM_CANCELMODE);
    shown->ShowWindow(SW_HIDE);
  }
  const int previous = m_nCurrentPanel;
  m_nCurrentPanel = index;
  for (int i = 0; i < kPanelCount; ++i) {
    // Only the tab that was pressed and the one now pressed change their look. On the first
    // selection previous is -1 and matches no tab.
    if (i != previous && i != index) continue;
    if (HWND tab = ::GetDlgItem(m_hWnd, static_cast<int>(TabOfPanel(i)))) ::InvalidateRect(tab, nullptr, TRUE);
  }
  // Runs while the new panel is still hidden, so the user does not see its fields change.
  PresetFromOccurrence();
  Panel(index)->ShowWindow(SW_SHOW);
  Panel(index)->SendMessage(WM_SETFOCUS);
  FitScrollBar();  // panels differ in height
}

void CRecPropPagePattern::OnTabClicked(UINT id) {
  SelectPanel(PanelOfTab(id));
  // Asked after SelectPanel, as the type follows from the new current panel. Clicking the tab
  // already shown therefore leaves the pattern unmodified unless its type differs, for example
  // after the monthly option was switched.
  if (m_pPattern != nullptr && GetSelectedType() != m_pPattern->GetRecurrenceType()) {
    m_pPattern->SetRecurrenceType(GetSelectedType());
    SetModified(TRUE);
  }
}

void CRecPropPagePattern::LoadFromPattern() {
  if (m_pPattern == nullptr || !m_bPanelsReady) return;
  DATE due = m_pItem != nullptr ? m_pItem->GetDueDateTime(FALSE).m_dt : 0.0;
  // A task without a due date falls back to the current moment, so the weekly panel starts with
  // today's weekday.
  if (due <= 100.0) due = COleDateTime::GetCurrentTime().m_dt;
  m_weekly.SetDayMask(DayOfWeekToMask(COleDateTime(due).GetDayOfWeek()));
  switch (m_pPattern->GetRecurrenceType()) {
    case RecurrenceDaily:
      // In each case the panel is selected first and loaded second: SelectPanel writes the
      // occurrence's presets, which would otherwise overwrite the stored values.
      SelectPanel(kDaily);
      m_daily.LoadFromPattern();
      break;
    case RecurrenceMonthly:
    case RecurrenceMonthNth:
      SelectPanel(kMonthly);
      m_monthly.LoadFromPattern();
      break;
    case RecurrenceYearly:
    case RecurrenceYearNth:
      SelectPanel(kYearly);
      m_yearly.LoadFromPattern();
      break;
    case RecurrenceHourly:
      SelectPanel(kHourly);
      m_hourly.LoadFromPattern();
      break;
    default:
      // Weekly patterns and unlisted types end here. Every weekday at interval 1 is shown on the
      // daily panel; the same mask at interval 2 goes to the weekly one.
      if (m_pPattern->GetDayOfWeekMask() == DAYMASK_WEEKDAYS && m_pPattern->GetInterval() == 1) {
        SelectPanel(kDaily);
        m_daily.LoadFromPattern();
      } else {
        SelectPanel(kWeekly);
        m_weekly.LoadFromPattern();
      }
      break;
  }
}

int CRecPropPagePattern::GetSelectedType() const {
  switch (m_nCurrentPanel) {
    case kHourly: return RecurrenceHourly;
    case kDaily: return RecurrenceDaily;
    // Monthly and yearly each cover two types, told apart by the panel's option. With no panel
    // selected yet the answer is weekly.
    case kMonthly: return m_monthly.IsThe() ? RecurrenceMonthNth : RecurrenceMonthly;
    case kYearly: return m_yearly.IsThe() ? RecurrenceYearNth : RecurrenceYearly;
    default: return RecurrenceWeekly;
  }
}

void CRecPropPagePattern::SaveToPattern() {
  if (m_pPattern == nullptr || !m_bPanelsReady) return;
  // The type is written before the panel's own fields, so anything the panel's save does to the
  // pattern comes after it.
  m_pPattern->SetRecurrenceType(GetSelectedType());
  switch (m_nCurrentPanel) {
    case kHourly: m_hourly.SaveToPattern(); break;
    case kDaily: m_daily.SaveToPattern(); break;
    case kWeekly: m_weekly.SaveToPattern(); break;
    case kMonthly: m_monthly.SaveToPattern(); break;
    case kYearly: m_yearly.SaveToPattern(); break;
    default: break;
  }
}

BOOL CRecPropPagePattern::IsRegenerate() const {
  switch (m_nCurrentPanel) {
    case kHourly: return m_hourly.IsRegenerate();
    case kDaily: return m_daily.IsRegenerate();
    case kWeekly: return m_weekly.IsRegenerate();
    case kMonthly: return m_monthly.IsRegenerate();
    case kYearly: return m_yearly.IsRegenerate();
    default: return FALSE;
  }
}

UINT CRecPropPagePattern::Validate() {
  int interval = 1;
  switch (m_nCurrentPanel) {
    // The hourly panel is judged by its time span, which may be a fraction of a day, and the
    // others by a whole interval. With no panel selected the interval stays 1 and passes.
    case kHourly: return m_hourly.GetDelta() > 0.0 ? 0 : IDS_INVALID_HOURLY_DELTA;
    case kDaily: interval = m_daily.GetInterval(); break;
    case kWeekly: interval = m_weekly.GetInterval(); break;
    case kMonthly: interval = m_monthly.GetInterval(); break;
    case kYearly: interval = m_yearly.GetInterval(); break;
    default: break;
  }
  return interval >= 1 ? 0 : IDS_INVALID_REC_INTERVAL;
}

void CRecPropPagePattern::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct) {
  // The tab ids are consecutive, so one range check picks them out; other owner-drawn controls go
  // to the base class.
  if (lpDrawItemStruct == nullptr || nIDCtl < IDC_TAB_DAILY || nIDCtl > IDC_TAB_HOURLY) {
    CPropertyPage::OnDrawItem(nIDCtl, lpDrawItemStruct);
    return;
  }
  DrawToggleButton(*lpDrawItemStruct, PanelOfTab(static_cast<UINT>(nIDCtl)) == m_nCurrentPanel);
}

void CRecPropPagePattern::OnSize(UINT nType, int cx, int cy) {
  CPropertyPage::OnSize(nType, cx, cy);
  if (!m_bPanelsReady) return;
  // The tabs share the width; their outer edges reach one pixel past the page.
  const int w = cx / kPanelCount;
  const int height = platform::gdi::ScalePixels(kTabHeight);
  for (int i = 0; i < kPanelCount; ++i) {
    // Neighbours overlap slightly so their borders coincide, and the last tab takes the rest of
    // the division. For cx = 243, w is 48: the first spans -1 to 49, the second 47 to 96, the last
    // 191 to 244.
    const int left = i == 0 ? -1 : i * w - 1;
    const int right = i == 0 ? w + 1 : i == kPanelCount - 1 ? cx + 1 : (i + 1) * w;
    ::SetWindowPos(::GetDlgItem(m_hWnd, static_cast<int>(TabOfPanel(i))), nullptr, left, -1, right - left, height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // A panel is at least as high as its controls reach: where the page is
  // lower than that (a landscape screen), the page scrolls.
  for (CMyDialog* panel : m_panels) {
    if (panel == nullptr || panel->GetSafeHwnd() == nullptr) continue;
    panel->SetWindowPos(nullptr, 0, height, cx, cy - height, SWP_NOZORDER | SWP_NOACTIVATE);
    const int reach = dialog_layout::ChildrenReach(*panel) + dialog_layout::kMargin;
    // With 177 pixels left below the tabs and controls reaching 220, the panel becomes 220 high;
    // SWP_NOMOVE keeps the position set just above.
    if (reach > cy - height) panel->SetWindowPos(nullptr, 0, 0, cx, reach, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

HBRUSH CRecPropPagePattern::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  HBRUSH brush = rec_controls::PageColors(pDC, nCtlColor);
  return brush != nullptr ? brush : CPropertyPage::OnCtlColor(pDC, pWnd, nCtlColor);
}
