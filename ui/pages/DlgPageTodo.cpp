// The to-do list page's frame: construction and initialisation, the command
// bar with the context selector, the additional toolbar's strip, the zoom
// bar, layout, showing and hiding, the menus and the messages of the rest of
// the program. The list is in DlgPageTodoList.cpp, the commands in
// DlgPageTodoCommands.cpp.
#include "ui/pages/DlgPageTodo.h"

#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "model/TodoItem.h"
#include "model/TodoListRow.h"
#include "platform/gui/CmdUI.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/MenuApi.h"
#include "platform/gui/MenuCmdUI.h"
#include "platform/gui/Message.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/Window.h"
#include "platform/gui/controls/TabCtrl.h"
#include "platform/gui/gdi/ClientDC.h"
#include "platform/gui/gdi/DC.h"
#include "platform/gui/gdi/Images.h"
#include "platform/gui/gdi/PaintDC.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/shell/FindReplaceDialog.h"
#include "platform/shell/InputPanel.h"
#include "resources/include/outline_page.rh"
#include "resources/include/task_panels.rh"
#include "resources/include/todo_page.rh"
#include "storage/CommonHelpers.h"
#include "storage/DatabaseConfig.h"
#include "storage/MainLog.h"
#include "ui/pages/DisplayHelpers.h"
#include "ui/pages/EditNote.h"
#include "ui/pages/UiCommon.h"

#include <algorithm>
#include <iterator>

namespace {

// Positions in menu 144 and in the page's menus.
constexpr int kMorePopup = 3;
constexpr int kRowPopup = 5;
constexpr int kFilterPosition = 5;            // the More menu's "Filter"
constexpr int kTodoRemindersServicePosition = 4;  // in the Tools pop-up
constexpr int kBarSelectorPosition = 4;           // the classic menu bar's selector: after its fourth item

// The toggle of the additional toolbar does not run into itself.
BOOL g_bTogglingStrip = FALSE;

constexpr CTaskPage::ShowSwitchCommands kShowSwitches{ID_TODO_SHOW_DUE_DATES, ID_TODO_SHOW_NOTES,
                                                      ID_TODO_SHOW_RECURRENCE, ID_TODO_SHOW_REMINDERS,
                                                      ID_TODO_SHOW_STARS};

// The available-time box's entries, as the dialog lists them.
constexpr const char16_t* kTimeEntries[CDlgPageTodo::kTimeChoices] = {
    u"<off>",   u"5 minutes", u"10 minutes", u"15 minutes", u"30 minutes", u"1 hour", u"1 hour 15 minutes",
    u"1 hour 30 minutes", u"2 hours", u"4 hours", u"8 hours", u"12 hours"};

constexpr UINT kViewCommands[TODO_VIEW_COUNT] = {ID_TODO_VIEW_ACTIVE, ID_TODO_VIEW_BY_CONTEXT,
                                                 ID_TODO_VIEW_NEXT_BY_PROJECT, ID_TODO_VIEW_BY_PROJECT,
                                                 ID_TODO_VIEW_STARRED};

using ui_common::LoadText;

using ui_common::Check;

// Enables a button control for the command-state update.
class CButtonCmdUI : public CCmdUI {
 public:
  explicit CButtonCmdUI(CWnd& button) : m_button(button) {}
  void Enable(BOOL bOn) override {
    m_button.EnableWindow(bOn);
    m_bEnableChanged = TRUE;
  }
  void SetCheck(int) override {}
  void SetRadio(BOOL) override {}
  void SetText(LPCTSTR) override {}

 private:
  CWnd& m_button;
};

BOOL IsTabControl(CWnd* window) { return dynamic_cast<CTabCtrl*>(window) != nullptr; }

}  // namespace

// The additional toolbar's strip: a window in the main view that holds the
// controls the page moved there and hands every notification of theirs to
// the page, which handles them as its own.
class CDlgPageTodo::CStrip : public CWnd {
 public:
  explicit CStrip(CDlgPageTodo& page) : m_page(page) {}
  ~CStrip() override { DestroyWindow(); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_COMMAND:
      case WM_NOTIFY:
      case WM_DRAWITEM:
      case WM_CTLCOLORSTATIC:
      case WM_CTLCOLOREDIT:
      case WM_CTLCOLORLISTBOX:
      case WM_CTLCOLORBTN:
        if (m_page.GetSafeHwnd() != nullptr) return m_page.SendMessage(message, wParam, lParam);
        break;
      default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  CDlgPageTodo& m_page;
};

BEGIN_MESSAGE_MAP(CDlgPageTodo, CTaskPage)
  ON_WM_SIZE()
  ON_WM_SETFOCUS()
  ON_WM_CANCELMODE()
  ON_WM_DESTROY()
  ON_WM_INITMENUPOPUP()
  ON_WM_DRAWITEM()
  ON_STN_CLICKED(IDC_TODO_ZOOM_LABEL, &CDlgPageTodo::OnZoomBarTapped)
  ON_STN_CLICKED(IDC_TODO_ZOOM_CAPTION, &CDlgPageTodo::OnZoomBarTapped)
  ON_STN_CLICKED(IDC_TODO_ZOOM_HINT, &CDlgPageTodo::OnZoomBarTapped)
  ON_COMMAND_RANGE(ID_TODO_VIEW_ACTIVE, ID_TODO_VIEW_STARRED, &CDlgPageTodo::OnViewCommand)
  ON_COMMAND_RANGE(ID_TODO_FILTER_ACTIVE, ID_TODO_FILTER_ALL, &CDlgPageTodo::OnFilterCommand)
  ON_COMMAND(ID_TODO_AUTO_UPDATE, &CDlgPageTodo::OnAutoUpdate)
  ON_COMMAND(ID_TODO_INCL_CLOSED, &CDlgPageTodo::OnInclClosed)
  ON_COMMAND(ID_TODO_UPDATE_LIST, &CDlgPageTodo::OnUpdateList)
  ON_UPDATE_COMMAND_UI(ID_TODO_UPDATE_LIST, &CDlgPageTodo::OnUpdateUpdateList)
  ON_COMMAND_RANGE(ID_TODO_SHOW_DUE_DATES, ID_TODO_SHOW_DUE_DATES, &CDlgPageTodo::OnShowSwitch)
  ON_COMMAND_RANGE(ID_TODO_SHOW_NOTES, ID_TODO_SHOW_RECURRENCE, &CDlgPageTodo::OnShowSwitch)
  ON_COMMAND_RANGE(ID_TODO_SHOW_REMINDERS, ID_TODO_SHOW_REMINDERS, &CDlgPageTodo::OnShowSwitch)
  ON_COMMAND_RANGE(ID_TODO_SHOW_STARS, ID_TODO_SHOW_STARS, &CDlgPageTodo::OnShowSwitch)
  ON_COMMAND_RANGE(ID_TODO_TB_STRIP, ID_TODO_TB_STRIP, &CDlgPageTodo::OnToggleStrip)
  ON_COMMAND_RANGE(ID_TODO_TOGGLE_STRIP, ID_TODO_TOGGLE_STRIP, &CDlgPageTodo::OnToggleStrip)
  ON_COMMAND(ID_TODO_EXPAND_ALL, &CDlgPageTodo::OnExpandAll)
  ON_COMMAND(ID_TODO_COLLAPSE_ALL, &CDlgPageTodo::OnCollapseAll)
  ON_COMMAND(ID_TODO_MOVE_COMPLETED_DOWN, &CDlgPageTodo::OnMoveCompletedDown)
  ON_COMMAND(ID_TODO_CLEAR_STAR_COMPLETED, &CDlgPageTodo::OnClearStarForCompleted)
  ON_COMMAND(ID_TODO_TOGGLE_TASK, &CDlgPageTodo::OnToggleTask)
  ON_COMMAND(ID_TODO_TASK_DETAILS, &CDlgPageTodo::OnTaskDetails)
  ON_COMMAND(ID_TODO_TB_DETAILS, &CDlgPageTodo::OnTaskDetails)
  ON_COMMAND(ID_TODO_DELETE_TASK, &CDlgPageTodo::OnDeleteTask)
  ON_COMMAND(ID_TODO_SET_DUE_DATE, &CDlgPageTodo::OnSetDueDate)
  ON_COMMAND(ID_TODO_SKIP_OCCURRENCE, &CDlgPageTodo::OnSkipOccurrence)
  ON_BN_CLICKED(IDC_TODO_UP, &CDlgPageTodo::OnMoveUp)
  ON_BN_CLICKED(IDC_TODO_DOWN, &CDlgPageTodo::OnMoveDown)
  ON_COMMAND(ID_TODO_PASTE_TO_NOTES, &CDlgPageTodo::OnPasteToNotes)
  ON_UPDATE_COMMAND_UI(ID_TODO_PASTE_TO_NOTES, &CDlgPageTodo::OnUpdatePasteToNotes)
  ON_UPDATE_COMMAND_UI(ID_TODO_TOGGLE_TASK, &CDlgPageTodo::OnUpdateTask)
  ON_UPDATE_COMMAND_UI(ID_TODO_TASK_DETAILS, &CDlgPageTodo::OnUpdateTask)
  ON_UPDATE_COMMAND_UI(ID_TODO_TB_DETAILS, &CDlgPageTodo::OnUpdateTask)
  ON_UPDATE_COMMAND_UI(ID_TODO_DELETE_TASK, &CDlgPageTodo::OnUpdateTask)
  ON_UPDATE_COMMAND_UI(ID_TODO_SET_DUE_DATE, &CDlgPageTodo::OnUpdateSetDueDate)
  ON_UPDATE_COMMAND_UI(ID_TODO_SKIP_OCCURRENCE, &CDlgPageTodo::OnUpdateSkipOccurrence)
  ON_UPDATE_COMMAND_UI(IDC_TODO_UP, &CDlgPageTodo::OnUpdateMoveUp)
  ON_UPDATE_COMMAND_UI(IDC_TODO_DOWN, &CDlgPageTodo::OnUpdateMoveDown)
  ON_CBN_SELCHANGE(IDC_TODO_CONTEXTS, &CDlgPageTodo::OnContextChanged)
  ON_CBN_SELCHANGE(IDC_TODO_TIME, &CDlgPageTodo::OnTimeSelChange)
  ON_CBN_EDITCHANGE(IDC_TODO_TIME, &CDlgPageTodo::OnTimeEdited)
  ON_CBN_KILLFOCUS(IDC_TODO_TIME, &CDlgPageTodo::OnTimeKillFocus)
  ON_MESSAGE(WM_SELECT_ITEM, &CDlgPageTodo::OnSelectItem)
  ON_MESSAGE(WM_ZOOM_CHANGED, &CDlgPageTodo::OnZoomChanged)
  ON_MESSAGE(WM_DATA_RELOADED, &CDlgPageTodo::OnDataReloaded)
  ON_MESSAGE(WM_CLEAR_LIST, &CDlgPageTodo::OnClearList)
  ON_MESSAGE(WM_ITEM_DELETED, &CDlgPageTodo::OnItemDeleted)
  ON_MESSAGE(WM_TASK_ADDED, &CDlgPageTodo::OnTaskAdded)
  ON_MESSAGE(WM_SHOW_ITEM_DETAILS, &CDlgPageTodo::OnShowItemDetailsMessage)
  ON_MESSAGE(WM_NOTE_ICON_TAPPED, &CDlgPageTodo::OnNoteTapped)
  ON_MESSAGE(WM_REMINDER_ICON_TAPPED, &CDlgPageTodo::OnReminderTapped)
  ON_MESSAGE(WM_DUE_DATE_TAPPED, &CDlgPageTodo::OnDueDateTapped)
  ON_MESSAGE(WM_RECURRENCE_ICON_TAPPED, &CDlgPageTodo::OnRecurrenceTapped)
  ON_MESSAGE(WM_STAR_ICON_TAPPED, &CDlgPageTodo::OnStarTapped)
  ON_MESSAGE(WM_DROP_ITEM, &CDlgPageTodo::OnDropItem)
  ON_MESSAGE(WM_BEGIN_LABEL_EDIT, &CDlgPageTodo::OnBeginLabelEditMessage)
END_MESSAGE_MAP()

// --- construction ------------------------------------------------------------

CDlgPageTodo::CDlgPageTodo(CWnd* pParent, CAppContext& context)
    : CTaskPage(IDD, pParent, context, kShowSwitches) {
  if (CDatabaseConfig* config = context.GetDatabaseConfig()) {
    m_nView = static_cast<int>(config->GetTodoActiveView());
    m_nFilter = static_cast<int>(config->GetTodoActiveFilter());
  }
  m_strAll = LoadText(IDS_TODO_ALL);
  m_strNone = LoadText(IDS_CONTEXT_NONE);
  m_strMultiple = LoadText(IDS_TODO_MULTIPLE);
  m_strContextHeader = LoadText(IDS_TODO_CONTEXT_HEADER);
  m_strProjectHeader = LoadText(IDS_TODO_PROJECT_HEADER);
  m_strMoveCompletedDown = LoadText(IDS_TODO_MOVE_COMPLETED_DOWN);
  m_strClearStar = LoadText(IDS_TODO_CLEAR_STAR_COMPLETED);
  m_strTip = LoadText(IDS_TIP_EXTRA_BAR);
  m_nStripHeight = IsVGAScreen() ? 42 : 26;
  m_cbTime.SetNumeric(FALSE);
}

CDlgPageTodo::~CDlgPageTodo() {
  if (m_hWnd != nullptr) DestroyWindow();
}

BOOL CDlgPageTodo::Create(CWnd* parent) { return CDlgPage::Create(IDD, parent); }

CWnd* CDlgPageTodo::GetStrip() { return m_pStrip.get(); }

void CDlgPageTodo::DoDataExchange(CDataExchange* pDX) {
  CDlgPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_TODO_TREE, m_tree);
  DDX_Control(pDX, IDC_TODO_CONTEXTS, m_cbContexts);
  DDX_Control(pDX, ID_TODO_TB_STRIP, m_btnStrip);
  DDX_Control(pDX, IDC_TODO_TIME_LABEL, m_stTime);
  DDX_Control(pDX, IDC_TODO_TIME, m_cbTime);
  DDX_Control(pDX, IDC_TODO_DATE_LABEL, m_stDate);
  DDX_Control(pDX, IDC_TODO_DATE, m_dtDate);
  DDX_Control(pDX, IDC_TODO_UP, m_btnUp);
  DDX_Control(pDX, IDC_TODO_DOWN, m_btnDown);
  DDX_Control(pDX, IDC_TODO_DUEDATE, m_dueDate);
  DDX_Control(pDX, IDC_TODO_ZOOM_LABEL, m_stZoomLabel);
  DDX_Control(pDX, IDC_TODO_ZOOM_CAPTION, m_stZoomCaption);
  DDX_Control(pDX, IDC_TODO_ZOOM_HINT, m_stZoomHint);
}

BOOL CDlgPageTodo::OnInitDialog() {
  CTaskPage::OnInitDialog();
  SyncAppearanceSwitches();
  m_context.LoadImages();
  SendMessage(WM_APPLY_APPEARANCE);
  m_tree.SetItemsAreRows(TRUE);
  if (IsVGAScreen()) m_tree.SetIndent(32);
  ApplyTapZones();
  // Three empty tips stand for the menu bar's three buttons.
  LPTSTR tips[4] = {const_cast<LPTSTR>(u""), const_cast<LPTSTR>(u""), const_cast<LPTSTR>(u""),
                    const_cast<LPTSTR>(m_strTip.GetString())};
  CreateCommandBar(IDR_TODO_MENUBAR, IDR_TODO_MENUBAR_WM2005, IDR_TODO_TOOLBAR, IDR_TODO_TOOLBAR_VGA, tips, 4);
  AdjustTodoMenus();
  CreateSelector();
  for (LPCTSTR choice : kTimeEntries) m_cbTime.AddString(choice);
  m_cbTime.SetCurSel(0);
  m_dtDate.SetTime(COleDateTime::GetCurrentTime());
  CreateStrip();
  ShowZoomBar(FALSE);
  if (CDatabaseConfig* config = m_context.GetDatabaseConfig(); config != nullptr && config->GetTodoSelectedItemID() > 0)
    PostMessage(WM_SELECT_ITEM, static_cast<WPARAM>(config->GetTodoSelectedItemID()), 0);
  m_tree.SetDragEnabled(m_nView == TODO_VIEW_STARRED && m_context.GetSettings().m_nEnableDragAndDrop != 0);
  const BOOL linesAtRoot = m_nView != TODO_VIEW_ACTIVE && m_nView != TODO_VIEW_STARRED;
  m_tree.ModifyStyle(linesAtRoot ? 0 : TVS_LINESATROOT, linesAtRoot ? TVS_LINESATROOT : 0);
  RebindPlaces();
  m_bInitialised = TRUE;
  UpdateToolbars();
  return TRUE;
}

void CDlgPageTodo::OnDestroy() {
  ClearEntries();
  if (m_pStrip) {
    // The controls go with the strip, each letting go of its object as it
    // goes. When the strip is already on its way out with the main view,
    // they are left to that: taken away one by one now, their objects would
    // let go of them before the controls had ended.
    m_pStrip->DestroyWindow();
    m_pStrip.reset();
  }
  m_pSelector = nullptr;  // goes with the command bar
  m_pBarSelector = nullptr;
  m_tree.DeleteFonts();
  CTaskPage::OnDestroy();
}

// --- command bar and selector --------------------------------------------------

void CDlgPageTodo::AdjustTodoMenus() {
  if (HMENU tools = AdjustMenuBar()) DeleteMenu(tools, kTodoRemindersServicePosition, MF_BYPOSITION);
  // Menu 144: the More menu (without its Filter sub-menu) and the row menu.
  LoadPageMenus(kMorePopup, kRowPopup);
  if (m_hMoreMenu != nullptr) DeleteMenu(m_hMoreMenu, kFilterPosition, MF_BYPOSITION);
}

void CDlgPageTodo::OnSetFont(CFont* pFont) {
  CFont copy;
  LOGFONT font{};
  if (pFont != nullptr && pFont->GetSafeHandle() != nullptr && pFont->GetLogFont(&font) != 0)
    copy.CreateFontIndirect(&font);
  // The selectors let go of the earlier copy before it is deleted: they take
  // the new copy or, for no font, the system font.
  for (CComboBox* selector : {m_pBarSelector, static_cast<CComboBox*>(&m_cbContexts)}) {
    if (selector != nullptr && selector->GetSafeHwnd() != nullptr)
      selector->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(copy.GetSafeHandle()), TRUE);
  }
  m_selectorFont.DeleteObject();
  m_selectorFont.Attach(copy.Detach());
  CTaskPage::OnSetFont(pFont);
}

void CDlgPageTodo::CreateSelector() {
  PrepareSelector(m_cbContexts);
  m_pSelector = &m_cbContexts;
  m_cbContexts.ShowWindow(SW_SHOW);
  PlaceSelector();
}

// The page's copy of the dialog font and, on a high-resolution screen, taller entries.
void CDlgPageTodo::PrepareSelector(CComboBox& selector) {
  if (HGDIOBJ font = m_selectorFont.GetSafeHandle())
    selector.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  if (IsVGAScreen()) {
    const int height = selector.GetItemHeight(0);
    selector.SetItemHeight(0, static_cast<UINT>(height > 0 ? std::min(32, height * 3 / 2) : 32));
  }
}

// With the classic menu bar the selector sits in the bar right after its
// fourth item and reaches to the input panel's button. Where that leaves it
// too little room to show its own entries whole (a portrait screen), the bar
// carries none and the page shows its selector below the list instead.
// Either selector's list is as wide as the screen allows. Again whenever the
// screen turns.
void CDlgPageTodo::PlaceSelector() {
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  if (m_bClassicMenus && m_commandBar.GetSafeHwnd() != nullptr && m_cbContexts.GetSafeHwnd() != nullptr) {
    TBBUTTON fourth{};
    CRect item, bar;
    if (m_commandBar.SendMessage(TB_GETBUTTON, kBarSelectorPosition - 1, reinterpret_cast<LPARAM>(&fourth)))
      m_commandBar.SendMessage(TB_GETITEMRECT, kBarSelectorPosition - 1, reinterpret_cast<LPARAM>(&item));
    m_commandBar.GetClientRect(&bar);
    int right = bar.right - 45;
    if (HWND sip = ::FindWindow(u"MS_SIPBUTTON", nullptr)) {
      CRect button;
      ::GetWindowRect(sip, &button);
      right = bar.right - button.Width() - 5;
    }
    const int width = std::max(40, right - item.right);
    // Both selectors draw their entries alike: the page's measures for the bar's.
    int needs = 0;
    for (const CString* fixed : {&m_strAll, &m_strNone, &m_strMultiple})
      needs = std::max(needs, GetDropListWidthFor(m_cbContexts, *fixed));
    if (needs <= width && m_pBarSelector == nullptr) {
      m_pBarSelector = m_commandBar.InsertComboBox(150, WS_VSCROLL | CBS_DROPDOWNLIST, IDC_TODO_CONTEXTS,
                                                   kBarSelectorPosition);
      if (m_pBarSelector != nullptr) PrepareSelector(*m_pBarSelector);
    }
    if (needs <= width && m_pBarSelector != nullptr) {
      m_pBarSelector->MoveWindow(item.right, item.top, width, screenHeight - 30);
      UseSelector(m_pBarSelector);
    } else if (m_pBarSelector != nullptr) {
      UseSelector(&m_cbContexts);
      m_commandBar.SendMessage(TB_DELETEBUTTON, kBarSelectorPosition);
      m_pBarSelector->DestroyWindow();
      m_pBarSelector = nullptr;
    }
  }
  for (CComboBox* selector : {m_pBarSelector, static_cast<CComboBox*>(&m_cbContexts)}) {
    if (selector != nullptr && selector->GetSafeHwnd() != nullptr)
      selector->SetDroppedWidth(static_cast<UINT>(std::max(200, screenWidth - 20)));
  }
}

// Shows `selector` in place of the one in use, with the same entries and choice.
void CDlgPageTodo::UseSelector(CComboBox* selector) {
  if (selector == m_pSelector || selector->GetSafeHwnd() == nullptr) return;
  if (CComboBox* previous = m_pSelector; previous != nullptr && previous->GetSafeHwnd() != nullptr) {
    selector->ResetContent();
    for (int i = 0; i < previous->GetCount(); ++i) {
      CString text;
      previous->GetLBText(i, text);
      const int at = selector->InsertString(-1, text);
      selector->SetItemData(at, previous->GetItemData(i));
    }
    selector->SetCurSel(previous->GetCurSel());
    previous->ShowWindow(SW_HIDE);
  }
  m_pSelector = selector;
  selector->ShowWindow(SW_SHOW);
  RecalcLayout();
}

void CDlgPageTodo::UpdateToolbars() {
  UpdateBarButtons(m_commandBar);
  for (CMyButton* button : {&m_btnUp, &m_btnDown}) {
    if (button->GetSafeHwnd() == nullptr) continue;
    CButtonCmdUI state(*button);
    state.m_nID = static_cast<UINT>(button->GetDlgCtrlID());
    state.DoUpdate(this, TRUE);
  }
}

BOOL CDlgPageTodo::PreTranslateMessage(MSG* pMsg) {
  RefreshToolbarsWhenIdle(pMsg);
  return CTaskPage::PreTranslateMessage(pMsg);
}

// --- the additional toolbar ---------------------------------------------------

// The strip lives in the main view: the window that holds the page's tab
// control, or the page's own parent when it is not hosted in tabs.
CWnd* CDlgPageTodo::StripHost() {
  CWnd* parent = GetParent();
  if (parent != nullptr && IsTabControl(parent) && parent->GetParent() != nullptr) return parent->GetParent();
  return parent != nullptr ? parent : this;
}

void CDlgPageTodo::CreateStrip() {
  auto strip = std::make_unique<CStrip>(*this);
  const LPCTSTR stripClass = AfxRegisterWndClass(0, nullptr, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  if (!strip->CreateEx(0, stripClass, u"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 0, 0, StripHost()->m_hWnd,
                       nullptr)) {
    GetLog()->Error(u"CDlgPageTodo: the additional toolbar could not be made.");
    return;
  }
  for (CWnd* control : {static_cast<CWnd*>(&m_stTime), static_cast<CWnd*>(&m_cbTime), static_cast<CWnd*>(&m_stDate),
                        static_cast<CWnd*>(&m_dtDate), static_cast<CWnd*>(&m_btnUp), static_cast<CWnd*>(&m_btnDown)}) {
    if (control->GetSafeHwnd() != nullptr) ::SetParent(control->m_hWnd, strip->m_hWnd);
  }
  if (HWND edit = m_cbTime.GetEditWindow()) ::SendMessage(edit, WM_SETFONT, SendMessage(WM_GETFONT), FALSE);
  m_pStrip = std::move(strip);
  m_bStripWanted = FALSE;
  PlaceStrip();
}

BOOL CDlgPageTodo::IsFilterBarVisible() const {
  return m_stTime.GetSafeHwnd() != nullptr && (m_stTime.GetStyle() & WS_VISIBLE) != 0;
}

int CDlgPageTodo::GetToolbarHeight() const { return IsFilterBarVisible() ? m_nStripHeight : 0; }

int CDlgPageTodo::WholeDateWidth() {
  HDC dc = ::GetDC(m_dtDate.m_hWnd);
  HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(m_dtDate.SendMessage(WM_GETFONT)));
  SIZE text{};
  ::GetTextExtentPoint32(dc, u"00/00/0000", 10, &text);
  ::SelectObject(dc, old);
  ::ReleaseDC(m_dtDate.m_hWnd, dc);
  return text.cx + ::GetSystemMetrics(SM_CXVSCROLL) + platform::gdi::ScalePixels(6);
}

void CDlgPageTodo::PlaceStrip() {
  if (!m_pStrip || m_pStrip->GetSafeHwnd() == nullptr) return;
  CRect host;
  m_pStrip->GetParent()->GetClientRect(&host);
  m_pStrip->MoveWindow(0, host.bottom - m_nStripHeight, host.Width(), m_nStripHeight);
  // Left to right, each centred in the strip's height.
  int x = 5;
  auto place = [&](CWnd& control, int gap, int width = 0) {
    CRect rc;
    control.GetWindowRect(&rc);
    const int w = width > 0 ? width : rc.Width();
    control.MoveWindow(x, (m_nStripHeight - rc.Height()) / 2, w, rc.Height());
    x += w + gap;
  };
  // The time box and the date keep the widths they were made with, the date
  // taking what is left; where the strip is too narrow for both, the time
  // box gives up what the date lacks to show a whole date and its button
  // (down to half its width).
  if (m_nTimeWidth == 0) {
    CRect time, date;
    m_cbTime.GetWindowRect(&time);
    m_dtDate.GetWindowRect(&date);
    m_nTimeWidth = time.Width();
    m_nDateWidth = date.Width();
  }
  CRect timeLabel, dateLabel;
  m_stTime.GetWindowRect(&timeLabel);
  m_stDate.GetWindowRect(&dateLabel);
  const int others = 5 + timeLabel.Width() + 2 + 5 + dateLabel.Width() + 2 + 5;
  const int dateNeeds = std::min(m_nDateWidth, WholeDateWidth());
  const int timeWidth = std::clamp(host.Width() - others - dateNeeds, m_nTimeWidth / 2, m_nTimeWidth);
  place(m_stTime, 2);
  m_cbTime.SetDropDownHeight(250);
  place(m_cbTime, 5, timeWidth);
  const int afterTime = x;
  place(m_stDate, 2);
  place(m_dtDate, 0, std::max(1, std::min(m_nDateWidth, host.Width() - x - 5)));
  x = afterTime;
  place(m_btnUp, 2);
  place(m_btnDown, 0);
}

void CDlgPageTodo::ShowStripControls() {
  const BOOL shown = IsFilterBarVisible();
  const BOOL starred = m_nView == TODO_VIEW_STARRED;
  m_stDate.ShowWindow(shown && !starred ? SW_SHOW : SW_HIDE);
  m_dtDate.ShowWindow(shown && !starred ? SW_SHOW : SW_HIDE);
  m_btnUp.ShowWindow(shown && starred ? SW_SHOW : SW_HIDE);
  m_btnDown.ShowWindow(shown && starred ? SW_SHOW : SW_HIDE);
}

void CDlgPageTodo::ShowFilterBar(BOOL show) {
  if (!m_pStrip || m_pStrip->GetSafeHwnd() == nullptr || m_hWnd == nullptr) return;
  if (IsFilterBarVisible() == (show ? TRUE : FALSE)) return;
  const int command = show ? SW_SHOW : SW_HIDE;
  m_stTime.ShowWindow(command);
  m_cbTime.ShowWindow(command);
  ShowStripControls();
  if (show) {
    PlaceStrip();
    ::SetWindowPos(m_pStrip->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  m_pStrip->ShowWindow(command);
  m_btnStrip.Invalidate();
  if (m_commandBar.GetSafeHwnd() != nullptr && m_bClassicMenus)
    m_commandBar.SendMessage(TB_CHECKBUTTON, ID_TODO_TB_STRIP, MAKELPARAM(show ? TRUE : FALSE, 0));
  if (IAppContextUi* ui = m_context.GetUi()) ui->PostToMainFrame(WM_RECALC_LAYOUT, 0, 0);
  UpdateToolbars();
  if (IsWindowVisible() && m_nView != TODO_VIEW_STARRED) RebindTodoList();
}

void CDlgPageTodo::OnToggleStrip(UINT nID) {
  if (g_bTogglingStrip) return;
  g_bTogglingStrip = TRUE;
  if (nID == ID_TODO_TB_STRIP) EndLabelEdit();
  m_bStripWanted = !IsFilterBarVisible();
  ShowFilterBar(m_bStripWanted);
  g_bTogglingStrip = FALSE;
}

// The "." switch: a push button frame with the up-and-down picture, pushed
// while the toolbar shows.
void CDlgPageTodo::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct) {
  if (nIDCtl != ID_TODO_TB_STRIP || lpDrawItemStruct == nullptr) {
    CTaskPage::OnDrawItem(nIDCtl, lpDrawItemStruct);
    return;
  }
  CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
  CRect rc(lpDrawItemStruct->rcItem);
  const BOOL pushed = IsFilterBarVisible() || (lpDrawItemStruct->itemState & ODS_SELECTED) != 0;
  dc->DrawFrameControl(&rc, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
  if (lpDrawItemStruct->itemState & ODS_FOCUS) {
    CRect focus = rc;
    focus.DeflateRect(1, 1);
    dc->DrawFocusRect(&focus);
  }
  const int offset = IsVGAScreen() ? 4 : 2;
  if (CImageList* images = m_context.GetImageList(IMAGELIST_UP_DOWN))
    images->Draw(dc, pushed ? 0 : 1, CPoint(rc.left + offset, rc.top + offset), ILD_TRANSPARENT);
}

// --- layout and the zoom bar -------------------------------------------------

void CDlgPageTodo::OnSize(UINT nType, int cx, int cy) {
  CTaskPage::OnSize(nType, cx, cy);
  RecalcLayout();
}

void CDlgPageTodo::RecalcLayout() {
  // A resize during a caption edit would scroll the edit away and end it.
  if (m_tree.GetSafeHwnd() == nullptr || IsEditingCaption()) return;
  CRect client;
  GetClientRect(&client);
  const int w = client.Width();
  // While the input panel is up the page ends above it.
  const int h = BottomAbovePanel(*this, client.Height());
  const int z = m_nZoomBarHeight;
  const int s = IsVGAScreen() ? 34 : 18;
  const BOOL dialogSelector = m_pSelector == &m_cbContexts && m_cbContexts.GetSafeHwnd() != nullptr;
  // The page's "." beside it only where the menu bar carries none.
  const BOOL stripButton = dialogSelector && !(m_bClassicMenus && m_commandBar.GetSafeHwnd() != nullptr);
  const int beside = stripButton ? s : 0;
  int selectorHeight = 0;
  if (dialogSelector) {
    CRect combo;
    m_cbContexts.GetWindowRect(&combo);
    selectorHeight = combo.Height();
    m_cbContexts.SetDropDownHeight(std::max(0, h - 30));
  }
  const int below = selectorHeight > 0 ? selectorHeight + 2 : 0;
  if (m_context.GetSettings().m_bUseMargins) {
    if (dialogSelector) {
      m_cbContexts.MoveWindow(5, h - selectorHeight - 5, w - beside - 10, selectorHeight);
      m_btnStrip.MoveWindow(w - s - 5, h - selectorHeight - 5, selectorHeight, selectorHeight);
    }
    m_tree.MoveWindow(5, z + 5, w - 10, h - z - below - 10);
  } else {
    if (dialogSelector) {
      m_cbContexts.MoveWindow(0, h - selectorHeight, w - beside, selectorHeight);
      m_btnStrip.MoveWindow(w - s, h - selectorHeight, s, s);
    }
    m_tree.MoveWindow(0, z > 0 ? z : -1, w + 1, h - z - below + 1);
  }
  m_btnStrip.ShowWindow(stripButton ? SW_SHOW : SW_HIDE);
  PlaceStrip();
  if (LayoutZoomBar(m_stZoomLabel, m_stZoomCaption, m_stZoomHint, w)) SetZoomCaption(m_context.GetZoomItem());
  ShowRowsLaidOut(SelectedEntry());
}

void CDlgPageTodo::OnZoomBarTapped() { ZoomOut(); }

void CDlgPageTodo::ZoomOut() {
  CloseInPlaceDueDate(FALSE);
  CTodoItem* former = ClearZoom();
  m_released.HoldTop(m_context);  // other rows
  RebindTodoList();
  if (former != nullptr) SelectItemById(former->GetID());
}

LRESULT CDlgPageTodo::OnZoomChanged(WPARAM wParam, LPARAM lParam) {
  if (reinterpret_cast<HWND>(lParam) == m_hWnd) return 0;
  if (wParam != 0) SetZoomCaption(m_context.GetZoomItem());
  ShowZoomBar(wParam != 0);
  // The list is built again when the page is next shown, with other rows.
  m_released.HoldTop(m_context);
  UpdateToolbars();
  return 0;
}

// --- showing and hiding ------------------------------------------------------

void CDlgPageTodo::OnSetFocus(CWnd* pOldWnd) {
  CTaskPage::OnSetFocus(pOldWnd);
  const BOOL loading = m_context.IsDataBeingLoaded();
  const BOOL sync = m_context.IsSyncInProgress();
  if (sync || loading || m_bContextChangeSuppressed) {
    GetLog()->Write(u"To-do set focus: Either sync is in progress (%i) or data are being loaded (%i) or event "
                    u"disabled (%i)",
                    sync ? 1 : 0, loading ? 1 : 0, m_bContextChangeSuppressed ? 1 : 0);
  } else {
    // Contexts made, renamed or removed on the contexts page since.
    RebindPlaces();
    RebindTodoList();
  }
  WalkTree([this](HTREEITEM entry, int) {
    m_tree.SetItemState(entry, 0, TVIS_SELECTED);
    return FALSE;
  });
  if (!SelectItemById(m_context.GetRememberedTodoItemID())) {
    const LONG outline = m_context.GetRememberedOutlineItemID();
    if (!SelectItemById(outline) && outline > 0) {
      // The tasks listed under the outline's selection are marked, the first
      // becomes the caret.
      CTodoTree* tree = m_context.GetTodoTree();
      CTodoItem* chosen = tree != nullptr ? tree->FindItem(nullptr, outline) : nullptr;
      HTREEITEM first = nullptr;
      WalkTree([&](HTREEITEM entry, int) {
        const CTodoItem* task = GetEntryTask(entry);
        if (chosen != nullptr && task != nullptr && task->IsDescendantOf(chosen, FALSE)) {
          m_tree.SetItemState(entry, TVIS_SELECTED, TVIS_SELECTED);
          if (first == nullptr) first = entry;
        }
        return FALSE;
      });
      if (first != nullptr) m_tree.SelectItem(first);
    }
  }
  ShowCommandBar(TRUE);
  if (m_bStripWanted) ShowFilterBar(TRUE);
  m_tree.SetFocus();
  PostMessage(WM_RESET_HSCROLL);
  PostMessage(WM_UPDATE_TOOLBARS);
}

void CDlgPageTodo::OnCancelMode() {
  GetLog()->Write(u"CDlgPageTodo::OnCancelMode() ");
  CloseInPlaceDueDate(!m_bDueDroppedDown);
  CTaskPage::OnCancelMode();
  EndLabelEdit();
  ShowCommandBar(FALSE);
  CloseFindDialog();
  ShowFilterBar(FALSE);  // still wanted when the page comes back
}

LRESULT CDlgPageTodo::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CTaskPage::WindowProc(message, wParam, lParam);
  if (message == WM_SETTINGCHANGE) {
    PlaceSelector();
    PlaceStrip();
    RecalcLayout();  // the input panel came or went
  }
  return result;
}

// --- menus ---------------------------------------------------------------------

HMENU CDlgPageTodo::GetMoreMenu() {
  EndLabelEdit();
  HMENU more = m_hMoreMenu;
  if (more == nullptr) return nullptr;
  CDatabaseConfig* config = m_context.GetDatabaseConfig();
  const BOOL autoUpdate = IsAutoUpdate();
  Check(more, ID_TODO_AUTO_UPDATE, autoUpdate);
  Check(more, ID_TODO_INCL_CLOSED, config != nullptr && config->GetTodoInclClosed());
  Check(more, ID_TODO_SHOW_DUE_DATES, config == nullptr || config->GetShowDueDates());
  Check(more, ID_TODO_SHOW_NOTES, config == nullptr || config->GetShowNoteSign());
  Check(more, ID_TODO_SHOW_REMINDERS, config == nullptr || config->GetShowReminderSign());
  Check(more, ID_TODO_SHOW_STARS, config == nullptr || config->GetShowStarSign());
  if (m_context.GetSettings().m_nShowRecurSignEnabled != 0)
    Check(more, ID_TODO_SHOW_RECURRENCE, config == nullptr || config->GetShowRecurSign());
  else
    RemoveMenu(more, ID_TODO_SHOW_RECURRENCE, MF_BYCOMMAND);
  EnableMenuItem(more, ID_TODO_UPDATE_LIST, MF_BYCOMMAND | (autoUpdate ? MF_GRAYED : MF_ENABLED));
  for (int view = 0; view < TODO_VIEW_COUNT; ++view) {
    CheckMenuItem(more, kViewCommands[view], MF_BYCOMMAND | MF_UNCHECKED);
    if (view == m_nView) CheckMenuRadioItem(more, kViewCommands[view], kViewCommands[view], kViewCommands[view], MF_BYCOMMAND);
  }
  return more;
}

HMENU CDlgPageTodo::PrepareRowMenu() {
  HMENU menu = GetPopupMenu();
  if (menu == nullptr) return nullptr;
  RemoveMenu(menu, ID_TODO_MOVE_COMPLETED_DOWN, MF_BYCOMMAND);
  RemoveMenu(menu, ID_TODO_CLEAR_STAR_COMPLETED, MF_BYCOMMAND);
  if (m_nView == TODO_VIEW_STARRED) {
    InsertMenu(menu, ID_TODO_SET_DUE_DATE, MF_BYCOMMAND | MF_STRING, ID_TODO_MOVE_COMPLETED_DOWN,
               m_strMoveCompletedDown);
    InsertMenu(menu, ID_TODO_SET_DUE_DATE, MF_BYCOMMAND | MF_STRING, ID_TODO_CLEAR_STAR_COMPLETED, m_strClearStar);
  }
  return menu;
}

void CDlgPageTodo::OnContextMenuManual(int x, int y) {
  GetLog()->Write(u"CDlgPageTodo::OnContextMenuManual()");
  CloseInPlaceDueDate(!m_bDueDroppedDown);
  PrepareRowMenu();
  if (const UINT command = TrackContextMenu(this, x, y)) SendMessage(WM_COMMAND, command, 0);
}

void CDlgPageTodo::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu) {
  GetLog()->Write(u"CDlgPageTodo::OnInitMenuPopup()");
  CloseInPlaceDueDate(!m_bDueDroppedDown);
  EndLabelEdit();
  CTaskPage::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
  if (!bSysMenu && pPopupMenu != nullptr) AfxUpdateMenuCmdUI(pPopupMenu, this, TRUE);
}

// --- data messages -----------------------------------------------------------

LRESULT CDlgPageTodo::OnDataReloaded(WPARAM, LPARAM) {
  GetLog()->Enter(u"CDlgPageTodo::OnDataReloaded()");
  CDatabaseConfig* config = m_context.GetDatabaseConfig();
  if (config != nullptr) m_nFilter = static_cast<int>(config->GetTodoActiveFilter());
  RebindPlaces();
  // The file read again keeps the rows where they showed; another view its
  // settings name is switched to as the person switches it.
  const int view = config != nullptr ? static_cast<int>(config->GetTodoActiveView()) : m_nView;
  if (view != m_nView)
    SetView(view);
  else
    RebindTodoList();
  GetLog()->Leave(u"CDlgPageTodo::OnDataReloaded()");
  return 0;
}

// Tasks go (app/TaskRelease.h): an edit in a row ends unsaved and every
// entry goes; the list is built again when the page is next shown, where
// it showed now.
LRESULT CDlgPageTodo::OnClearList(WPARAM, LPARAM) {
  if (m_tree.GetSafeHwnd() == nullptr) return 0;
  CloseInPlaceDueDate(FALSE);
  if (IsEditingCaption()) m_tree.EndEditLabelNow(TRUE);
  m_released.Hold(NoteShownPlace(), m_context);
  MarkNextFindFirst();
  m_tree.SetRedraw(FALSE);
  ClearEntries();
  m_tree.SetRedraw(TRUE);
  m_tree.Invalidate();
  return 0;
}

LRESULT CDlgPageTodo::OnItemDeleted(WPARAM, LPARAM lParam) {
  if (reinterpret_cast<HWND>(lParam) == m_hWnd) return 0;
  return OnClearList(0, 0);
}

LRESULT CDlgPageTodo::OnTaskAdded(WPARAM, LPARAM) {
  if (IsWindowVisible()) RebindTodoList();
  return 0;
}

LRESULT CDlgPageTodo::OnSelectItem(WPARAM wParam, LPARAM) {
  EndLabelEdit();
  if (static_cast<LONG>(wParam) > 0) SelectItemById(static_cast<LONG>(wParam));
  return 0;
}

// --- CDlgPage's hooks --------------------------------------------------------

void CDlgPageTodo::EndEditing() {
  CloseInPlaceDueDate(!m_bDueDroppedDown);
  EndLabelEdit();
}

void CDlgPageTodo::InvalidateLists() {
  if (m_tree.GetSafeHwnd() != nullptr) m_tree.Invalidate();
}

LONG CDlgPageTodo::GetRememberedSelection() const { return m_context.GetRememberedTodoItemID(); }

BOOL CDlgPageTodo::CanFind() { return m_tree.GetSafeHwnd() != nullptr && m_tree.GetCount() > 0; }
