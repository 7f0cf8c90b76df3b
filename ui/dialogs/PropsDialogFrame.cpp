/*
 * Builds and arranges the inside of a tabbed dialog: a caption at the top, tabs with a panel each,
 * and a command bar. Create makes the panels as hidden children of the tab control and stores each
 * pointer in its tab's item data, where GetPanel finds it for selecting, hiding and layout. The
 * controls are handed in by reference and the panels by pointer, and none of them is deleted here.
 */
#include "ui/dialogs/PropsDialogFrame.h"

#include "app/AppContext.h"
#include "platform/gui/Window.h"
#include "platform/gui/gdi/DC.h"
#include "platform/gui/gdi/Painting.h"
#include "platform/gui/gdi/Screen.h"
#include "resources/include/task_panels.rh"
#include "resources/include/task_properties.rh"
#include "storage/CommonHelpers.h"
#include "ui/dialogs/DialogCommandBar.h"
#include "ui/dialogs/DialogLayout.h"
#include "ui/pages/DisplayHelpers.h"
#include "ui/pages/MyDialog.h"
#include "ui/pages/MyEdit.h"
#include "ui/pages/MyTabCtrl.h"
#include "ui/pages/ScrollDialog.h"

#include <algorithm>

namespace {

using dialog_layout::kActiveCaptionColor;
constexpr int kCaptionMaxHeight = 28;  // device pixels; twice that on a high-resolution screen
constexpr UINT kTabVersion = 0x020C;

}  // namespace

CPropsDialogFrame::CPropsDialogFrame(CMyDialog& dialog, CMyEdit& caption, CMyTabCtrl& tabs,
                                     CDialogCommandBar& commandBar)
    : m_dialog(dialog), m_caption(caption), m_tabs(tabs), m_commandBar(commandBar) {}

void CPropsDialogFrame::Create(CDialog* const* panels, const Tab* tabs, int count) {
  dialog_layout::FillScreen(m_dialog);
  m_commandBar.Create(&m_dialog, IDR_ITEM_PROPS_BAR, IDR_ITEM_PROPS_BAR_VGA,
                      {IDS_PREVIOUS_ITEM, IDS_NEXT_ITEM, IDS_CANCEL_THE_CHANGES});
  CAppContext& context = GetAppContext();
  m_tabs.SendMessage(CCM_SETVERSION, kTabVersion);
  m_tabs.SetImageList(context.GetTabImageList());
  const BOOL images = context.GetSettings().m_bTabIcons;
  for (int i = 0; i < count; ++i) {
    CDialog* panel = panels[i];
    // A panel that cannot be created still gets its tab, with a null pointer, so tab indexes keep
    // matching the arrays; the users of GetPanel here skip such tabs.
    if (panel != nullptr && !panel->Create(tabs[i].templateId, &m_tabs)) panel = nullptr;
    if (panel != nullptr) panel->ShowWindow(SW_HIDE);
    CString text;
    if (!images) text.LoadString(tabs[i].text);
    // The pointer is stored as a CWnd* because GetPanel casts it back to exactly that type. It is
    // a bare pointer, so the panel must live as long as the tab is used.
    m_tabs.InsertItem(images ? TCIF_IMAGE | TCIF_PARAM : TCIF_TEXT | TCIF_PARAM, i, images ? nullptr : text.GetString(),
                      tabs[i].image, reinterpret_cast<LPARAM>(static_cast<CWnd*>(panel)));
  }
}

CWnd* CPropsDialogFrame::GetPanel(int index) const {
  if (index < 0 || index >= m_tabs.GetItemCount()) return nullptr;
  TCITEM item{};
  item.mask = TCIF_PARAM;
  if (!m_tabs.GetItem(index, &item)) return nullptr;
  return reinterpret_cast<CWnd*>(item.lParam);
}

void CPropsDialogFrame::HidePanel(int index) {
  if (CWnd* panel = GetPanel(index)) {
    // Ends a mouse capture or similar mode in the panel before it disappears.
    panel->SendMessage(WM_CANCELMODE);
    panel->ShowWindow(SW_HIDE);
  }
}

BOOL CPropsDialogFrame::SelectTab(int index, int& current) {
  const BOOL valid = index >= 0 && index < m_tabs.GetItemCount();
  if (valid && index != m_tabs.GetCurSel()) m_tabs.SetCurSel(index);
  // The old panel is hidden even when the new index is invalid; current then keeps its value and
  // the result is FALSE.
  HidePanel(current);
  if (!valid) return FALSE;
  current = index;
  if (CWnd* panel = GetPanel(index)) {
    panel->ShowWindow(SW_SHOW);
    panel->SendMessage(WM_SETFOCUS);
  }
  return TRUE;
}

HBRUSH CPropsDialogFrame::CaptionColor(CDC* pDC, CWnd* pWnd) const {
  if (pWnd == nullptr || pWnd->GetSafeHwnd() != m_caption.GetSafeHwnd()) return nullptr;
  pDC->SetTextColor(kActiveCaptionColor);
  pDC->SetBkMode(TRANSPARENT);
  return GetAppContext().GetBackgroundBrush();
}

// As high as the wrapped title needs, measured in the field's own text area:
// the field draws its text inside margins, so it is that much wider and
// higher than the text (no higher, the margin cuts the last line's descenders).
int FitCaptionBand(CWnd& caption, int cx) {
  const int width = cx - 5 - 2;
  const int maxHeight = platform::gdi::ScalePixels(kCaptionMaxHeight);
  // The field takes its full height first, so that the text area read next can be compared with a
  // known size.
  caption.SetWindowPos(nullptr, 2, 2, width, maxHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT area{};
  caption.SendMessage(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
  const int marginsX = std::max<int>(width - (area.right - area.left), 0);
  const int marginsY = std::max<int>(maxHeight - (area.bottom - area.top), 0);
  // With a width of 233, a text area of 225 by 24 and a limit of 28, the margins are 8 and 4; a
  // title 14 high gives 18, and the band ends at 20. A longer title stops at the limit.
  const int height = std::min(GetWindowTextHeight(caption, width - marginsX) + marginsY, maxHeight);
  caption.SetWindowPos(nullptr, 2, 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  return 2 + height;
}

void CPropsDialogFrame::Layout() {
  if (m_tabs.GetSafeHwnd() == nullptr) return;
  m_commandBar.Place();
  const RECT content = m_commandBar.ContentRect();
  const int top = FitCaptionBand(m_caption, content.right) + 5;
  // The tab control reaches 3 pixels past the left edge and 1 past the right.
  m_tabs.SetWindowPos(nullptr, -3, top, content.right + 4, content.bottom - top, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT page{};
  m_tabs.GetClientRect(&page);
  RECT tab{};
  m_tabs.GetItemRect(0, &tab);
  // The strip's height comes off the bottom while the top stays, so the panels lie above the tabs.
  page.bottom -= (tab.bottom - tab.top) + GetSystemMetrics(SM_CYEDGE);
  const int room = page.bottom - page.top;
  for (int i = 0; i < m_tabs.GetItemCount(); ++i) {
    CWnd* panel = GetPanel(i);
    if (panel == nullptr) continue;
    panel->SetWindowPos(nullptr, page.left, page.top, page.right - page.left, room, SWP_NOZORDER | SWP_NOACTIVATE);
    // A page that scrolls ends above a control it would show a sliver of;
    // the tab strip's own background fills the few pixels below.
    if (auto* scrolling = dynamic_cast<CScrollDialog*>(panel)) {
      // Asked after the panel has its full size; a different answer changes only the height, as
      // SWP_NOMOVE keeps the position.
      const int height = scrolling->UncutHeight(room);
      if (height != room)
        panel->SetWindowPos(nullptr, 0, 0, page.right - page.left, height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    }
  }
}
