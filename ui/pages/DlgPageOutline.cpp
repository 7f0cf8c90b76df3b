// The outline page's frame: construction and initialisation, the command
// bar and the additional toolbar, the zoom bar and zoom, layout, showing and
// hiding, the selection memory and the messages of the rest of the program.
// The views are in DlgPageOutlineViews.cpp, the menus and the commands'
// availability in DlgPageOutlineMenus.cpp.
#include "ui/pages/DlgPageOutline.h"

#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "app/TaskRelease.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "platform/gui/CmdUI.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/Message.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/Window.h"
#include "platform/gui/gdi/ClientDC.h"
#include "platform/gui/gdi/Images.h"
#include "platform/gui/gdi/PaintDC.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/shell/FindReplaceDialog.h"
#include "platform/shell/InputPanel.h"
#include "resources/include/outline_page.rh"
#include "storage/CommonHelpers.h"
#include "storage/DatabaseConfig.h"
#include "storage/MainLog.h"
#include "ui/pages/DisplayHelpers.h"
#include "ui/pages/EditNote.h"
#include "ui/pages/UiCommon.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace {

using ui_common::LoadText;

// The five ids are matched by position: due dates, notes, recurrence, reminders, stars. The
// constructor hands the set to CTaskPage, so two ids swapped here would tie a menu command to the
// wrong switch. The message map below names the same ids again for OnShowSwitch.
constexpr CTaskPage::ShowSwitchCommands kShowSwitches{ID_OUTLINE_SHOW_DUE_DATES, ID_OUTLINE_SHOW_NOTES,
                                                      ID_OUTLINE_SHOW_RECURRENCE, ID_OUTLINE_SHOW_REMINDERS,
                                                      ID_OUTLINE_SHOW_STARS};

}  // namespace

// A command often has two or three entries here, because the menu, the toolbar button and a pop-up
// carry different ids for one handler. ON_COMMAND_RANGE passes the id to its handler, which is why
// even single ids are mapped as a range when the handler takes one. A range covers each number
// between its ends, so a new id placed inside one reaches that handler too; the show switches and
// view types are split over several ranges for ids that do not follow on. What is not matched here
// goes on to CTaskPage's map.
BEGIN_MESSAGE_MAP(CDlgPageOutline, CTaskPage)
  ON_WM_SIZE()
  ON_WM_SETFOCUS()
  ON_WM_CANCELMODE()
  ON_WM_DESTROY()
  ON_WM_INITMENUPOPUP()
  ON_STN_CLICKED(IDC_OUTLINE_ZOOM_LABEL, &CDlgPageOutline::OnZoomBarTapped)
  ON_STN_CLICKED(IDC_OUTLINE_ZOOM_CAPTION, &CDlgPageOutline::OnZoomBarTapped)
  ON_STN_CLICKED(IDC_OUTLINE_ZOOM_HINT, &CDlgPageOutline::OnZoomBarTapped)
  ON_COMMAND(ID_OUTLINE_ZOOM_IN, &CDlgPageOutline::OnZoomIn)
  ON_COMMAND(ID_OUTLINE_TB_ZOOM_IN, &CDlgPageOutline::OnZoomIn)
  ON_COMMAND(ID_OUTLINE_ZOOM_OUT, &CDlgPageOutline::OnZoomOut)
  ON_COMMAND(ID_OUTLINE_TB_ZOOM_OUT, &CDlgPageOutline::OnZoomOut)
  ON_COMMAND_RANGE(ID_OUTLINE_TB_EXTRA_BAR, ID_OUTLINE_TB_EXTRA_BAR, &CDlgPageOutline::OnToggleAdditionalToolbar)
  ON_COMMAND_RANGE(ID_OUTLINE_TOGGLE_EXTRA_BAR, ID_OUTLINE_TOGGLE_EXTRA_BAR,
                   &CDlgPageOutline::OnToggleAdditionalToolbar)
  ON_COMMAND_RANGE(ID_OUTLINE_VIEW_ALL, ID_OUTLINE_VIEW_PROJECTS, &CDlgPageOutline::OnViewType)
  ON_COMMAND_RANGE(ID_OUTLINE_VIEW_START_DATE, ID_OUTLINE_VIEW_COMPLETED, &CDlgPageOutline::OnViewType)
  ON_COMMAND_RANGE(ID_OUTLINE_VIEW_NEXT_ALERT, ID_OUTLINE_VIEW_NEXT_ALERT, &CDlgPageOutline::OnViewType)
  ON_COMMAND_RANGE(ID_OUTLINE_HIDE_ALL, ID_OUTLINE_HIDE_ALL, &CDlgPageOutline::OnHideCompleted)
  ON_COMMAND_RANGE(ID_OUTLINE_HIDE_10_MIN, ID_OUTLINE_HIDE_30_DAYS, &CDlgPageOutline::OnHideCompleted)
  ON_COMMAND(ID_OUTLINE_HIDE_CUSTOM, &CDlgPageOutline::OnHideCustomPeriod)
  ON_COMMAND_RANGE(ID_OUTLINE_SHOW_DUE_DATES, ID_OUTLINE_SHOW_DUE_DATES, &CDlgPageOutline::OnShowSwitch)
  ON_COMMAND_RANGE(ID_OUTLINE_SHOW_NOTES, ID_OUTLINE_SHOW_RECURRENCE, &CDlgPageOutline::OnShowSwitch)
  ON_COMMAND_RANGE(ID_OUTLINE_SHOW_REMINDERS, ID_OUTLINE_SHOW_REMINDERS, &CDlgPageOutline::OnShowSwitch)
  ON_COMMAND_RANGE(ID_OUTLINE_SHOW_STARS, ID_OUTLINE_SHOW_STARS, &CDlgPageOutline::OnShowSwitch)
  ON_COMMAND(ID_OUTLINE_RELOAD, &CDlgPageOutline::OnReloadFromFile)
  ON_COMMAND(ID_OUTLINE_REFRESH_TREE, &CDlgPageOutline::OnRefreshTree)
  ON_COMMAND(ID_OUTLINE_PASTE_TO_NOTES, &CDlgPageOutline::OnPasteToNotes)
  ON_UPDATE_COMMAND_UI(ID_OUTLINE_PASTE_TO_NOTES, &CDlgPageOutline::OnUpdatePasteToNotes)
  ON_UPDATE_COMMAND_UI(ID_OUTLINE_OUTDENT, &CDlgPageOutline::OnUpdateMoveOut)
  ON_UPDATE_COMMAND_UI_RANGE(ID_OUTLINE_INDENT, ID_OUTLINE_MOVE_UP, &CDlgPageOutline::OnUpdateMoveBack)
  ON_UPDATE_COMMAND_UI(ID_OUTLINE_MOVE_DOWN, &CDlgPageOutline::OnUpdateMoveDown)
  ON_UPDATE_COMMAND_UI(ID_OUTLINE_NEW_TASK, &CDlgPageOutline::OnUpdateNewTask)
  ON_UPDATE_COMMAND_UI(ID_OUTLINE_TB_NEW_TASK, &CDlgPageOutline::OnUpdateNewTask)
  ON_UPDATE_COMMAND_UI(ID_OUTLINE_NEW_SUBTASK, &CDlgPageOutline::OnUpdateNewSubtask)
  ON_UPDATE_COMMAND_UI(ID_OUTLINE_TB_NEW_SUBTASK, &CDlgPageOutline::OnUpdateNewSubtask)
  ON_UPDATE_COMMAND_UI(ID_OUTLINE_NEW_SUBTASK_POPUP, &CDlgPageOutline::OnUpdateNewSubtask)
  ON_UPDATE_COMMAND_UI(ID_OUTLINE_DELETE_TASK, &CDlgPageOutline::OnUpdateTaskInAllView)
  ON_UPDATE_COMMAND_UI_RANGE(ID_OUTLINE_COPY_TASK, ID_OUTLINE_CUT_TASK, &CDlgPageOutline::OnUpdateTaskInAllView)
  ON_UPDATE_COMMAND_UI_RANGE(ID_OUTLINE_PASTE_SIBLING, ID_OUTLINE_PASTE_CHILD, &CDlgPageOutline::OnUpdatePaste)
  ON_UPDATE_COMMAND_UI(ID_OUTLINE_ZOOM_IN, &CDlgPageOutline::OnUpdateTask)
  ON_UPDATE_COMMAND_UI(ID_OUTLINE_TB_ZOOM_IN, &CDlgPageOutline::OnUpdateTask)
  ON_UPDATE_COMMAND_UI(ID_OUTLINE_ZOOM_OUT, &CDlgPageOutline::OnUpdateZoomOut)
  ON_UPDATE_COMMAND_UI(ID_OUTLINE_TB_ZOOM_OUT, &CDlgPageOutline::OnUpdateZoomOut)
  ON_UPDATE_COMMAND_UI_RANGE(ID_OUTLINE_COMPLETE_TREE, ID_OUTLINE_UNCOMPLETE_TREE, &CDlgPageOutline::OnUpdateTask)
  ON_UPDATE_COMMAND_UI_RANGE(ID_OUTLINE_EXPAND_SUBTASKS, ID_OUTLINE_COLLAPSE_SUBTASKS,
                             &CDlgPageOutline::OnUpdateSubtasks)
  ON_UPDATE_COMMAND_UI_RANGE(ID_OUTLINE_EXPAND_ALL, ID_OUTLINE_COLLAPSE_ALL, &CDlgPageOutline::OnUpdateWholeTree)
  ON_UPDATE_COMMAND_UI(ID_OUTLINE_TB_EXPAND_ALL, &CDlgPageOutline::OnUpdateWholeTree)
  ON_UPDATE_COMMAND_UI(ID_OUTLINE_TB_COLLAPSE_ALL, &CDlgPageOutline::OnUpdateWholeTree)
  ON_UPDATE_COMMAND_UI(ID_OUTLINE_TASK_DETAILS, &CDlgPageOutline::OnUpdateTask)
  ON_UPDATE_COMMAND_UI(ID_OUTLINE_ITEM_DETAILS, &CDlgPageOutline::OnUpdateTaskNotEditing)
  ON_UPDATE_COMMAND_UI(ID_OUTLINE_TB_EDIT_CAPTION, &CDlgPageOutline::OnUpdateTaskNotEditing)
  ON_UPDATE_COMMAND_UI(ID_OUTLINE_TOGGLE_TASK, &CDlgPageOutline::OnUpdateToggleTask)
  ON_UPDATE_COMMAND_UI(ID_OUTLINE_PURGE, &CDlgPageOutline::OnUpdateNotEditing)
  ON_MESSAGE(WM_SELECT_ITEM, &CDlgPageOutline::OnSelectItem)
  ON_MESSAGE(WM_ZOOM_CHANGED, &CDlgPageOutline::OnZoomChanged)
  ON_MESSAGE(WM_DATA_RELOADED, &CDlgPageOutline::OnDataReloaded)
  ON_MESSAGE(WM_CLEAR_LIST, &CDlgPageOutline::OnClearList)
  ON_MESSAGE(WM_ITEM_DELETED, &CDlgPageOutline::OnItemDeleted)
  ON_MESSAGE(WM_TASK_ADDED, &CDlgPageOutline::OnTaskAdded)
  // Editing.
  ON_COMMAND(ID_OUTLINE_NEW_TASK, &CDlgPageOutline::OnNewTask)
  ON_COMMAND(ID_OUTLINE_TB_NEW_TASK, &CDlgPageOutline::OnNewTask)
  ON_COMMAND(ID_OUTLINE_NEW_SUBTASK, &CDlgPageOutline::OnNewSubtask)
  ON_COMMAND(ID_OUTLINE_TB_NEW_SUBTASK, &CDlgPageOutline::OnNewSubtask)
  ON_COMMAND(ID_OUTLINE_NEW_SUBTASK_POPUP, &CDlgPageOutline::OnNewSubtask)
  ON_COMMAND(ID_OUTLINE_TB_EDIT_CAPTION, &CDlgPageOutline::OnEditCaption)
  ON_COMMAND(ID_OUTLINE_DELETE_TASK, &CDlgPageOutline::OnDeleteTask)
  ON_COMMAND(ID_OUTLINE_TOGGLE_TASK, &CDlgPageOutline::OnToggleTask)
  ON_COMMAND_RANGE(ID_OUTLINE_COMPLETE_TREE, ID_OUTLINE_UNCOMPLETE_TREE, &CDlgPageOutline::OnCompleteTree)
  ON_COMMAND_RANGE(ID_OUTLINE_EXPAND_SUBTASKS, ID_OUTLINE_COLLAPSE_SUBTASKS, &CDlgPageOutline::OnExpandSubtasks)
  ON_COMMAND(ID_OUTLINE_EXPAND_ALL, &CDlgPageOutline::OnExpandAll)
  ON_COMMAND(ID_OUTLINE_TB_EXPAND_ALL, &CDlgPageOutline::OnExpandAll)
  ON_COMMAND(ID_OUTLINE_COLLAPSE_ALL, &CDlgPageOutline::OnCollapseAll)
  ON_COMMAND(ID_OUTLINE_TB_COLLAPSE_ALL, &CDlgPageOutline::OnCollapseAll)
  ON_COMMAND(ID_OUTLINE_TASK_DETAILS, &CDlgPageOutline::OnTaskDetails)
  ON_COMMAND(ID_OUTLINE_ITEM_DETAILS, &CDlgPageOutline::OnItemDetails)
  ON_COMMAND(ID_OUTLINE_PURGE, &CDlgPageOutline::OnPurge)
  ON_COMMAND_RANGE(ID_OUTLINE_COPY_TASK, ID_OUTLINE_CUT_TASK, &CDlgPageOutline::OnCopyTask)
  ON_COMMAND_RANGE(ID_OUTLINE_PASTE_SIBLING, ID_OUTLINE_PASTE_CHILD, &CDlgPageOutline::OnPaste)
  ON_COMMAND(ID_OUTLINE_OUTDENT, &CDlgPageOutline::OnOutdent)
  ON_COMMAND(ID_OUTLINE_INDENT, &CDlgPageOutline::OnIndent)
  ON_COMMAND_RANGE(ID_OUTLINE_MOVE_UP, ID_OUTLINE_MOVE_DOWN, &CDlgPageOutline::OnMoveUpDown)
  ON_COMMAND(ID_OUTLINE_SET_DUE_DATE, &CDlgPageOutline::OnSetDueDate)
  ON_COMMAND(ID_OUTLINE_SKIP_OCCURRENCE, &CDlgPageOutline::OnSkipOccurrence)
  ON_UPDATE_COMMAND_UI(ID_OUTLINE_SET_DUE_DATE, &CDlgPageOutline::OnUpdateSetDueDate)
  ON_UPDATE_COMMAND_UI(ID_OUTLINE_SKIP_OCCURRENCE, &CDlgPageOutline::OnUpdateSkipOccurrence)
  ON_MESSAGE(WM_BEGIN_LABEL_EDIT, &CDlgPageOutline::OnBeginLabelEditMessage)
  ON_MESSAGE(WM_COMPLETE_ITEM, &CDlgPageOutline::CompleteItemHandler)
  ON_MESSAGE(WM_TASK_COMPLETED, &CDlgPageOutline::OnTaskCompleted)
  ON_MESSAGE(WM_SHOW_ITEM_DETAILS, &CDlgPageOutline::OnShowItemDetails)
  ON_MESSAGE(WM_NOTE_ICON_TAPPED, &CDlgPageOutline::OnNoteIconTapped)
  ON_MESSAGE(WM_REMINDER_ICON_TAPPED, &CDlgPageOutline::OnReminderIconTapped)
  ON_MESSAGE(WM_DUE_DATE_TAPPED, &CDlgPageOutline::OnDueDateTapped)
  ON_MESSAGE(WM_STAR_ICON_TAPPED, &CDlgPageOutline::OnStarIconTapped)
  ON_MESSAGE(WM_RECURRENCE_ICON_TAPPED, &CDlgPageOutline::OnRecurrenceIconTapped)
  ON_MESSAGE(WM_DROP_ITEM, &CDlgPageOutline::OnDropItem)
END_MESSAGE_MAP()

// --- construction ------------------------------------------------------------

CDlgPageOutline::CDlgPageOutline(CWnd* pParent, CAppContext& context)
    : CTaskPage(IDD, pParent, context, kShowSwitches) {
  // Height in pixels of one toolbar strip, doubled on a high-resolution screen.
  // PlaceAdditionalToolbar counts in multiples of it, and GetToolbarHeight reports it to the main
  // view.
  m_nToolbarHeight = IsVGAScreen() ? 52 : 26;
  // Without an open database the member keeps its initial value.
  if (CDatabaseConfig* config = context.GetDatabaseConfig()) m_bHideCompleted = config->GetHideCompleted();
  m_bSaveExpansion = TRUE;
  m_nCurrentView = OUTLINE_VIEW_ALL;
  // Each caption is found by adding the index to the first string id, so the string ids of a group
  // must stay consecutive and in the order of the array: m_goalCaptions[1] is the text of
  // IDS_GOALS_WEEKLY + 1. The project and date captions below depend on the same rule.
  for (size_t i = 0; i < m_goalCaptions.size(); ++i)
    m_goalCaptions[i] = LoadText(IDS_GOALS_WEEKLY + static_cast<UINT>(i));
  for (size_t i = 0; i < m_projectCaptions.size(); ++i)
    m_projectCaptions[i] = LoadText(IDS_PROJECT_NOT_STARTED + static_cast<UINT>(i));
  for (size_t i = 0; i < m_dateCaptions.size(); ++i)
    m_dateCaptions[i] = LoadText(IDS_DATES_OVERDUE + static_cast<UINT>(i));
  m_strNoGoalCaption = LoadText(IDS_GOALS_NONE);
  m_strDefaultCaption = LoadText(IDS_OUTLINE_DEFAULT_CAPTION);

  // Three empty tips stand for the menu bar's three buttons.
  const UINT mainTips[] = {IDS_TIP_ITEM_DETAILS, IDS_TIP_EDIT_CAPTION, IDS_TIP_NEW_TASK, IDS_TIP_NEW_SUBTASK,
                           IDS_TIP_EXTRA_BAR};
  // Shifted by three to leave the menu bar's slots empty: mainTips[0] lands in slot 3 and
  // mainTips[4] in slot 7, the last of the eight that OnInitDialog passes on.
  for (size_t i = 0; i < std::size(mainTips); ++i) m_mainTips[i + 3] = LoadText(mainTips[i]);
  // Tips belong to buttons by position, so a button added to or moved in the additional toolbar
  // needs the same change in this list.
  const UINT extraTips[] = {IDS_TIP_OUTDENT, IDS_TIP_INDENT,   IDS_TIP_MOVE_UP,      IDS_TIP_MOVE_DOWN,
                            IDS_TIP_ZOOM_IN, IDS_TIP_ZOOM_OUT, IDS_TIP_COLLAPSE_ALL, IDS_TIP_EXPAND_ALL};
  for (size_t i = 0; i < std::size(extraTips); ++i) m_extraTips[i] = LoadText(extraTips[i]);

  // Kept for placing the additional toolbar, which is laid out in screen coordinates. WindowProc
  // reads both values again on WM_SETTINGCHANGE, as a turned screen swaps them.
  m_nScreenWidth = GetSystemMetrics(SM_CXSCREEN);
  m_nScreenHeight = GetSystemMetrics(SM_CYSCREEN);
}

// The window has to go here and not in a base class destructor: by then the outline part of the
// object would be gone, and WM_DESTROY would no longer reach this class's OnDestroy, which still
// needs the additional toolbar and the tree.
CDlgPageOutline::~CDlgPageOutline() {
  if (m_hWnd != nullptr) DestroyWindow();
  // A new task belongs to the page until its caption edit ends, so one left over is deleted here.
  // The exchange clears the member before the delete runs; a null pointer is harmless.
  delete std::exchange(m_pNewTask, nullptr);  // a new task whose edit never ended
}

BOOL CDlgPageOutline::Create(CWnd* parent) { return CDlgPage::Create(IDD, parent); }

void CDlgPageOutline::DoDataExchange(CDataExchange* pDX) {
  CDlgPage::DoDataExchange(pDX);
  // DDX_Control attaches the members to the dialog's controls while the base class initialises the
  // dialog. Until then their GetSafeHwnd() is null, which RecalcLayout and the message handlers
  // test, since a WM_SIZE can come earlier.
  DDX_Control(pDX, IDC_OUTLINE_TREE, m_tree);
  DDX_Control(pDX, IDC_OUTLINE_DUEDATE, m_dueDate);
  DDX_Control(pDX, IDC_OUTLINE_ZOOM_LABEL, m_stZoomLabel);
  DDX_Control(pDX, IDC_OUTLINE_ZOOM_CAPTION, m_stZoomCaption);
  DDX_Control(pDX, IDC_OUTLINE_ZOOM_HINT, m_stZoomHint);
}

// The order matters. The base call attaches the controls, the bars are made next, the child filler
// is set before any rows are asked for, and RefreshData comes near the end because it settles the
// view. m_bInitialised is set last.
BOOL CDlgPageOutline::OnInitDialog() {
  CTaskPage::OnInitDialog();
  SyncAppearanceSwitches();
  m_strDefaultCaption = LoadText(IDS_OUTLINE_DEFAULT_CAPTION);
  m_context.LoadImages();
  SendMessage(WM_APPLY_APPEARANCE);
  if (IsVGAScreen()) m_tree.SetIndent(32);
  ApplyTapZones();
  // A toolbar window that already sits under the standard id is destroyed before the page makes
  // its own command bar.
  if (HWND old = ::GetDlgItem(m_hWnd, AFX_IDW_TOOLBAR)) ::DestroyWindow(old);
  LPTSTR tips[8];
  // The pointers lead into the strings of m_mainTips, which live as long as the page. Those
  // strings must not be changed after this, or the pointers would go stale.
  for (size_t i = 0; i < m_mainTips.size(); ++i) tips[i] = const_cast<LPTSTR>(m_mainTips[i].GetString());
  CreateCommandBar(IDR_OUTLINE_MENUBAR, IDR_OUTLINE_MENUBAR_WM2005, IDR_OUTLINE_TOOLBAR, IDR_OUTLINE_TOOLBAR_VGA, tips,
                   8);
  AdjustOutlineMenus();
  CreateAdditionalToolbar();
  ShowZoomBar(FALSE);
  // Lets the tree ask for a row's children through AddChildItems. It is set before RefreshData, so
  // that rows built there can already be filled.
  m_tree.SetChildFiller([this](HTREEITEM row) { AddChildItems(row, GetEntryTask(row)); });
  RefreshData(FALSE);
  // Rows can be dragged in the all-tasks view alone, and there only with the setting on. This
  // stands after RefreshData because that call may change m_nCurrentView.
  m_tree.SetDragEnabled(m_nCurrentView == OUTLINE_VIEW_ALL && m_context.GetSettings().m_nEnableDragAndDrop != 0);
  // Until now RefreshData took its first-time path. From here on a forced refresh of the view
  // already shown is a rebind that keeps the rows' place.
  m_bInitialised = TRUE;
  return TRUE;
}

// The additional toolbar is a child of the bar host, the main window, not of the page, so it would
// outlive the page if it were not destroyed here. It is hidden first, which also asks the main
// window for a new layout, and the pointer is then reset so that UpdateToolbars and the others
// pass it by.
void CDlgPageOutline::OnDestroy() {
  if (m_pAdditionalBar) {
    ShowAdditionalToolbar(FALSE);
    if (m_pAdditionalBar->GetSafeHwnd() != nullptr) m_pAdditionalBar->DestroyWindow();
    m_pAdditionalBar.reset();
  }
  m_tree.DeleteFonts();
  CTaskPage::OnDestroy();
}

// --- command bars ------------------------------------------------------------

void CDlgPageOutline::CreateAdditionalToolbar() {
  // The bar is built in a local pointer and becomes the member once it is set up. When its window
  // cannot be created the member stays null, and the methods that use the bar test for that, so
  // the page works on without it.
  auto bar = std::make_unique<CCeCommandBar>();
  if (!bar->CreateEx(BarHost(), WS_CHILD)) return;
  // A toolbar control by default aligns itself to an edge of its parent and picks its own size.
  // These styles switch that off, so that PlaceAdditionalToolbar decides where it lies.
  bar->ModifyStyle(0, CCS_NOPARENTALIGN | CCS_NORESIZE);
  // The bar's window parent is the main window, but its notifications are to come to the page.
  // TB_SETPARENT redirects them without moving the window.
  bar->SendMessage(TB_SETPARENT, reinterpret_cast<WPARAM>(m_hWnd));
  const BOOL vga = IsVGAScreen();
  // Button size first, then the size of the image on it. Both have to fit the bitmap of the
  // toolbar resource loaded next, which is chosen by the same vga flag.
  bar->SetSizes(vga ? CSize(46, 44) : CSize(23, 21), vga ? CSize(32, 30) : CSize(16, 15));
  // A missing resource is logged and the bar is kept, though without its buttons.
  if (!bar->LoadToolBar(vga ? IDR_OUTLINE_EXTRA_BAR_VGA : IDR_OUTLINE_EXTRA_BAR))
    GetLog()->Error(u"CDlgPageOutline: toolbar %u is missing.", vga ? IDR_OUTLINE_EXTRA_BAR_VGA : IDR_OUTLINE_EXTRA_BAR);
  LPTSTR tips[8];
  for (size_t i = 0; i < m_extraTips.size(); ++i) tips[i] = const_cast<LPTSTR>(m_extraTips[i].GetString());
  bar->AddToolTips(8, tips);
  bar->SetBarStyle(bar->GetBarStyle() | CBRS_TOOLTIPS);
  // Has to come before the two calls that follow, as both work on the member and return at once
  // while it is null.
  m_pAdditionalBar = std::move(bar);
  PlaceAdditionalToolbar();
  m_bAdditionalWanted = FALSE;
  ShowAdditionalToolbar(FALSE);
  // A 320 x 320 screen keeps the bar's own height.
  if (m_nScreenWidth == 320 && m_nScreenHeight == 320) {
    CRect rc;
    m_pAdditionalBar->GetWindowRect(&rc);
    m_nToolbarHeight = rc.Height();
  }
}

// Just above the menu bar strip at the bottom of the screen, one toolbar
// height higher still while the Find dialog is open.
void CDlgPageOutline::PlaceAdditionalToolbar() {
  if (!m_pAdditionalBar || m_pAdditionalBar->GetSafeHwnd() == nullptr) return;
  // Worked example: on a screen 320 high with strips of 26 the bar starts at 320 - 52 = 268,
  // leaving the last 26 pixels to the menu bar. An open Find dialog lifts it to 242.
  int y = m_nScreenHeight - 2 * m_nToolbarHeight;
  if (GetFindDialog() != nullptr) y -= m_nToolbarHeight;
  // One pixel left of the screen, with a width two pixels greater than the screen's: on a 240 wide
  // screen the bar runs from -1 to 241, so its side edges fall outside. The point is in screen
  // coordinates and is converted for the host, since MoveWindow on a child wants the parent's.
  CPoint at(-1, y);
  if (CWnd* host = m_pAdditionalBar->GetParent()) host->ScreenToClient(&at);
  m_pAdditionalBar->MoveWindow(at.x, at.y, m_nScreenWidth + 2, m_nToolbarHeight);
  m_pAdditionalBar->Invalidate();
}

// Answers 0 while the input panel is up, even with the bar visible, so that no strip is taken from
// the view for it then. SipGetInfo needs cbSize filled in; if the call fails, the panel counts as
// down.
int CDlgPageOutline::GetToolbarHeight() const {
  SIPINFO sip{};
  sip.cbSize = sizeof(sip);
  const BOOL sipUp = SipGetInfo(&sip) && (sip.fdwFlags & SIPF_ON) != 0;
  return IsAdditionalToolbarVisible() && !sipUp ? m_nToolbarHeight : 0;
}

// IsWindowVisible also looks at the parents, so a bar that is switched on counts as hidden while
// the main window is hidden. The user's wish is kept apart from this, in m_bAdditionalWanted.
BOOL CDlgPageOutline::IsAdditionalToolbarVisible() const {
  return m_pAdditionalBar && m_pAdditionalBar->GetSafeHwnd() != nullptr && m_pAdditionalBar->IsWindowVisible();
}

// Shows or hides the bar without touching m_bAdditionalWanted; callers that carry out the user's
// choice set that themselves. The new state is passed on to the button that toggles the bar and to
// the main window, whose layout depends on GetToolbarHeight.
void CDlgPageOutline::ShowAdditionalToolbar(BOOL show) {
  if (!m_pAdditionalBar || m_pAdditionalBar->GetSafeHwnd() == nullptr) return;
  if (show) {
    // Placed before it is shown, as the Find dialog may have opened or closed while the bar was
    // hidden. It is then raised above its sibling windows without taking the activation.
    PlaceAdditionalToolbar();
    ::SetWindowPos(m_pAdditionalBar->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  m_pAdditionalBar->Show(show);
  UpdateToolbars();
  // The toggle button sits on the toolbar that comes with the classic menus; the two-menu form has
  // no such button to check.
  if (m_commandBar.GetSafeHwnd() != nullptr && m_bClassicMenus)
    m_commandBar.SendMessage(TB_CHECKBUTTON, ID_OUTLINE_TB_EXTRA_BAR, MAKELPARAM(show ? TRUE : FALSE, 0));
  // Posted rather than sent, so the main window lays itself out after the present handler has
  // finished.
  if (IAppContextUi* ui = m_context.GetUi()) ui->PostToMainFrame(WM_RECALC_LAYOUT, 0, 0);
}

void CDlgPageOutline::OnToggleAdditionalToolbar(UINT nID) {
  if (nID == ID_OUTLINE_TB_EXTRA_BAR) EndLabelEdit();
  const BOOL show = !IsAdditionalToolbarVisible();
  // Records the choice, so that OnSetFocus can bring the bar back after OnCancelMode hid it along
  // with the page.
  m_bAdditionalWanted = show;
  ShowAdditionalToolbar(show);
}

void CDlgPageOutline::UpdateToolbars() {
  UpdateBarButtons(m_commandBar);
  if (m_pAdditionalBar) UpdateBarButtons(*m_pAdditionalBar);
}

BOOL CDlgPageOutline::PreTranslateMessage(MSG* pMsg) {
  // Runs before the base class, which may consume the message.
  RefreshToolbarsWhenIdle(pMsg);
  return CTaskPage::PreTranslateMessage(pMsg);
}

// --- layout and the zoom bar -------------------------------------------------

void CDlgPageOutline::OnSize(UINT nType, int cx, int cy) {
  CTaskPage::OnSize(nType, cx, cy);
  RecalcLayout();
}

void CDlgPageOutline::RecalcLayout() {
  // A resize during a caption edit would scroll the edit away and end it:
  // the layout waits for the edit's end.
  if (m_tree.GetSafeHwnd() == nullptr || IsEditingCaption()) return;
  CRect client;
  GetClientRect(&client);
  const int w = client.Width();
  // While the input panel is up the tree ends above it.
  const int h = BottomAbovePanel(*this, client.Height());
  const int z = m_nZoomBarHeight;
  // For a client area of 240 by 268 and a zoom bar of 20: with margins the tree gets 230 by 238 at
  // (5, 25) and ends 5 pixels above the bottom. Without margins it gets 241 by 249 at (0, 20), one
  // pixel over the right and bottom edges. With no zoom bar it starts at -1 instead, so its top
  // line is cut off and it ends exactly at the bottom.
  if (m_context.GetSettings().m_bUseMargins) {
    m_tree.MoveWindow(5, z + 5, w - 10, h - z - 10);
  } else if (z > 0) {
    m_tree.MoveWindow(0, z, w + 1, h - z + 1);
  } else {
    m_tree.MoveWindow(0, -1, w + 1, h + 1);
  }
  PlaceAdditionalToolbar();
  // The caption is fitted to the width of its label, so it is set again when that width has
  // changed.
  if (LayoutZoomBar(m_stZoomLabel, m_stZoomCaption, m_stZoomHint, w)) SetZoomCaption(m_context.GetZoomItem());
  ShowRowsLaidOut(SelectedRow());
}

void CDlgPageOutline::OnZoomBarTapped() { OnZoomOut(); }

// Makes the selected task the root of what is shown. The zoom item belongs to the application
// context and is shared with the other pages, so it has to be set before WM_ZOOM_CHANGED goes out:
// the receivers read it from there. With no task selected, as on a group header, just the toolbars
// are updated.
void CDlgPageOutline::OnZoomIn() {
  CloseInPlaceDueDate();
  if (CTodoItem* task = GetSelectedItem()) {
    m_context.SetZoomItem(task);
    SetZoomCaption(task);
    ShowZoomBar(TRUE);
    // The message carries this page's window, by which OnZoomChanged recognises its own broadcast
    // and does not build the rows a second time.
    if (IAppContextUi* ui = m_context.GetUi())
      ui->SendToDescendants(WM_ZOOM_CHANGED, 1, reinterpret_cast<LPARAM>(m_hWnd));
    RebindOutline(ShownPlace{});  // other rows: from the top
    PostMessage(WM_RESET_HSCROLL);
  }
  UpdateToolbars();
}

void CDlgPageOutline::OnZoomOut() { ZoomOut(); }

// The former zoom task is selected again once the whole outline is back, so the user sees where it
// belongs. Its row can be looked up only after the rebind, since the earlier rows are gone; if the
// view does not list the task, the selection is left as it is.
void CDlgPageOutline::ZoomOut() {
  CloseInPlaceDueDate();
  CTodoItem* former = ClearZoom();
  RebindOutline(ShownPlace{});
  if (HTREEITEM row = FindEntryByTask(former)) m_tree.SelectItem(row);
  PostMessage(WM_RESET_HSCROLL);
  UpdateToolbars();
}

// Follows a zoom made elsewhere. wParam is nonzero for zooming in and 0 for zooming out, when the
// bar goes and its caption needs no new text.
LRESULT CDlgPageOutline::OnZoomChanged(WPARAM wParam, LPARAM lParam) {
  if (reinterpret_cast<HWND>(lParam) == m_hWnd) return 0;
  if (wParam != 0) SetZoomCaption(m_context.GetZoomItem());
  ShowZoomBar(wParam != 0);
  RebindOutline(ShownPlace{});
  return 0;
}

// --- showing and hiding ------------------------------------------------------

void CDlgPageOutline::OnSetFocus(CWnd* pOldWnd) {
  CTaskPage::OnSetFocus(pOldWnd);
  m_context.SetRememberedTodoItemID(-1);
  if (IsCurrentViewFlagSet() || m_released.IsHeld()) RebindOutline();
  ShowCommandBar(TRUE);
  if (m_bAdditionalWanted) ShowAdditionalToolbar(TRUE);
  UpdateToolbars();
  m_tree.SetFocus();
  PostMessage(WM_RESET_HSCROLL);
  PostMessage(WM_UPDATE_TOOLBARS);
}

// Acts as the page's "hidden" event. Open edits end before the command bar goes, and the Find
// dialog is closed because it searches this page.
void CDlgPageOutline::OnCancelMode() {
  CloseInPlaceDueDate();
  CTaskPage::OnCancelMode();
  EndLabelEdit();
  ShowCommandBar(FALSE);
  UpdateToolbars();
  CloseFindDialog();
  ShowAdditionalToolbar(FALSE);  // still wanted when the page comes back
}

LRESULT CDlgPageOutline::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The base class handles the message first; its result is returned unchanged.
  const LRESULT result = CTaskPage::WindowProc(message, wParam, lParam);
  if (message == WM_SETTINGCHANGE) {
    m_nScreenWidth = GetSystemMetrics(SM_CXSCREEN);
    m_nScreenHeight = GetSystemMetrics(SM_CYSCREEN);
    // RecalcLayout places the bar as well, but returns early during a caption edit. This call
    // moves the bar to the new screen size even then.
    PlaceAdditionalToolbar();
    RecalcLayout();  // the input panel came or went
  }
  return result;
}

// --- the tree's notifications and the selection memory -----------------------

BOOL CDlgPageOutline::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (header != nullptr && header->hwndFrom == m_dueDate.GetSafeHwnd() && OnDueDateNotify(header, pResult))
    return TRUE;
  if (header != nullptr && OnTreeNotify(header, pResult)) return TRUE;
  if (header != nullptr && OnEditingNotify(header, pResult)) return TRUE;
  if (header != nullptr && header->hwndFrom == m_tree.GetSafeHwnd()) {
    switch (header->code) {
      case TVN_SELCHANGED: {
        HTREEITEM row = reinterpret_cast<NMTREEVIEW*>(header)->itemNew.hItem;
        CTodoItem* task = GetEntryTask(row);
        // The selection is remembered twice. The context holds the row and the task's ID for this
        // session, -1 when the row has no task; the database configuration holds the key from
        // GetSelectionKey, which can also name a group header.
        m_context.SetRememberedOutlineTreeItem(row);
        m_context.SetRememberedOutlineItemID(task != nullptr ? task->GetID() : -1);
        CDatabaseConfig* config = m_context.GetDatabaseConfig();
        // Suppressed while OnClearList empties the tree. Otherwise the selection changes caused by
        // the deletion would overwrite the stored key.
        if (!m_bSelectionSavingSuppressed && config != nullptr)
          config->SetOutlineSelectedItemID(GetSelectionKey(task, row));
        UpdateToolbars();
        *pResult = 0;
        return TRUE;
      }
      default:
        break;
    }
  }
  return CTaskPage::OnNotify(wParam, lParam, pResult);
}

// One number names either kind of row: a task by its ID, a group header by a negative key, and 0
// for nothing that can be found again. In the projects view the header at index 2 gives -4 - 2 =
// -6. Headers of the date views have no key and give 0.
LONG CDlgPageOutline::GetSelectionKey(CTodoItem* task, HTREEITEM row) const {
  if (task != nullptr) return task->GetID();
  if (row == nullptr) return 0;
  if (m_nCurrentView == OUTLINE_VIEW_GOALS) {
    for (size_t i = 0; i < m_goalRows.size(); ++i)
      if (m_goalRows[i] == row) return kKeyWeeklyGoals - static_cast<LONG>(i);
  } else if (m_nCurrentView == OUTLINE_VIEW_PROJECTS) {
    for (size_t i = 0; i < m_projectRows.size(); ++i)
      if (m_projectRows[i] == row) return -4 - static_cast<LONG>(i);
  }
  return 0;
}

// The inverse of GetSelectionKey for headers: in the projects view -6 gives index -4 + 6 = 2, in
// the goals view -2 gives index 1. The range tests keep the index inside the arrays. A key of the
// other view finds nothing, because those rows are not shown.
HTREEITEM CDlgPageOutline::GetGroupHeader(LONG key) const {
  if (m_nCurrentView == OUTLINE_VIEW_GOALS && key <= -1 && key >= -3) return m_goalRows[static_cast<size_t>(-1 - key)];
  if (m_nCurrentView == OUTLINE_VIEW_PROJECTS && key <= -4 && key >= kKeyCompletedProjects)
    return m_projectRows[static_cast<size_t>(-4 - key)];
  return nullptr;
}

HTREEITEM CDlgPageOutline::GetDateHeader(int dateClass) const {
  return dateClass >= 0 && dateClass < kDateSlots ? m_dateRows[static_cast<size_t>(dateClass)] : nullptr;
}

// Has three outcomes. A forced refresh of the view already shown rebinds it in place. A forced
// refresh to another view, or an unforced one with a stored view above 0, sets that view and then
// selects the stored row. An unforced one with view 0 just posts the selection.
void CDlgPageOutline::RefreshData(BOOL force) {
  CLog* log = GetLog();
  log->Enter(u"CDlgPageOutline::RefreshData(bForce: %i)", force ? 1 : 0);
  CDatabaseConfig* config = m_context.GetDatabaseConfig();
  LONG view = config != nullptr ? config->GetOutlineActiveView() : 0;
  // A stored view the page does not know is the all-tasks view, so that a
  // forced refresh always rebuilds.
  if (view >= OUTLINE_VIEW_COUNT) view = OUTLINE_VIEW_ALL;
  if (force && m_bInitialised && view == m_nCurrentView) {
    // The view shown, read again: its rows show where they were, the row
    // selected then selected again.
    log->Write(u"Rebuilding outline type %i", static_cast<int>(view));
    RebindOutline();
  } else {
    if (force || view > 0) {
      // After initialisation or when forced, -1 marks that no view is current while the new one is
      // being set, so the new number differs from the old one whatever the view was.
      m_nCurrentView = m_bInitialised || force ? -1 : static_cast<int>(view);
      log->Write(u"Setting outline type %i", static_cast<int>(view));
      SetOutlineViewType(static_cast<int>(view));
    }
    const LONG key = config != nullptr ? config->GetOutlineSelectedItemID() : 0;
    // Posted, so the row is selected once the present call has returned; during OnInitDialog that
    // is after the page is fully set up. The key may be negative and travels through WPARAM;
    // OnSelectItem casts it back to LONG to regain the sign.
    PostMessage(WM_SELECT_ITEM, static_cast<WPARAM>(key), 0);
  }
  log->Leave(u"CDlgPageOutline::RefreshData()");
}

// A positive key is a task's ID, a negative one a group header, and 0 selects nothing. Bit 0 of
// lParam asks for the all-tasks view first, for a task that the present view may not list. A
// caption edit is ended first, as the selection is about to move.
LRESULT CDlgPageOutline::OnSelectItem(WPARAM wParam, LPARAM lParam) {
  EndLabelEdit();
  const auto key = static_cast<LONG>(wParam);
  if (key > 0) {
    if (lParam & 1) SetOutlineViewType(OUTLINE_VIEW_ALL);
    SelectItemById(key);
  } else if (HTREEITEM header = GetGroupHeader(key)) {
    if (IsWindowVisible()) m_tree.SetFocus();
    m_tree.EnsureVisible(header);
    m_tree.SelectItem(header);
  }
  UpdateToolbars();
  return 0;
}

// --- data messages -----------------------------------------------------------

LRESULT CDlgPageOutline::OnDataReloaded(WPARAM, LPARAM) {
  GetLog()->Enter(u"CDlgPageOutline::OnDataReloaded()");
  RefreshData(TRUE);
  GetLog()->Leave(u"CDlgPageOutline::OnDataReloaded()");
  return 0;
}

// Every task may go (app/TaskRelease.h): an edit in a row ends unsaved and
// every row goes; they are built again when the page is next shown.
LRESULT CDlgPageOutline::OnClearList(WPARAM, LPARAM) {
  if (m_tree.GetSafeHwnd() == nullptr) return 0;
  AbandonEdits();
  // Noted on the first release alone. A second WM_CLEAR_LIST before the rows are rebuilt finds an
  // empty tree and would replace the noted key with 0.
  if (!m_released.IsHeld()) m_nReleasedSelection = GetSelectionKey(GetSelectedItem(), SelectedRow());
  m_released.Hold(NoteShownPlace(), m_context);
  MarkNextFindFirst();
  // The row handle is about to become invalid, so it must not stay in the context.
  m_context.SetRememberedOutlineTreeItem(nullptr);
  m_tree.SetRedraw(FALSE);
  m_bSelectionSavingSuppressed = TRUE;
  GetLog()->Write(u"CDlgPageOutline::OnClearList()");
  // An exception is caught and logged here, so that the lines below still run. Otherwise the tree
  // would stay without redraw and the saving of selections would remain switched off.
  try {
    m_tree.DeleteAllItems();
  } catch (const std::exception& e) {
    GetLog()->Error(u"CDlgPageOutline::OnClearList(): %S", e.what());
  }
  // The handles point to rows that no longer exist. Cleared, they make GetGroupHeader and
  // GetDateHeader answer null until the view is built again.
  m_goalRows.fill(nullptr);
  m_projectRows.fill(nullptr);
  m_dateRows.fill(nullptr);
  m_bSelectionSavingSuppressed = FALSE;
  m_tree.SetRedraw(TRUE);
  m_tree.Invalidate();
  return 0;
}

// Another program's task (the quick entry's): its row comes among the
// others, which stay where they show.
LRESULT CDlgPageOutline::OnTaskAdded(WPARAM wParam, LPARAM) {
  auto* task = reinterpret_cast<CTodoItem*>(wParam);
  if (task == nullptr || m_tree.GetSafeHwnd() == nullptr) return 0;
  const ShownPlace shown = NoteShownPlace(TRUE);
  // A task whose parent has no row in the tree gets none either. A new row is put last and then
  // sorted into place among its siblings.
  if (CTodoItem* parent = task->GetParent()) {
    if (HTREEITEM parentRow = FindEntryById(parent->GetID())) {
      InsertTreeItem(parentRow, TVI_LAST, task);
      SortChildItems(parentRow);
    }
  } else {
    InsertTreeItem(nullptr, TVI_LAST, task);
    SortChildItems(nullptr);
  }
  PutBackShownPlace(shown);
  return 0;
}

// Another page's task goes (or any task: then every row goes). Its rows go
// while it still lives, with the rows of its subtree, which the date views
// list apart from it; the rows that stay show where they did, those below
// a row that went move up, and the selection scrolls only as far as it must.
LRESULT CDlgPageOutline::OnItemDeleted(WPARAM wParam, LPARAM lParam) {
  // The page that deleted the task passes its own window in lParam and has dealt with its rows
  // itself.
  if (reinterpret_cast<HWND>(lParam) == m_hWnd || m_tree.GetSafeHwnd() == nullptr) return 0;
  if (wParam == 0) return OnClearList(0, 0);
  AbandonEdits();
  std::vector<HTREEITEM> rows;  // parents before their children
  // The rows are collected first and removed afterwards, because deleting during the walk would
  // pull rows out from under it.
  WalkTree(
      [&](HTREEITEM entry, int) {
        if (IsTaskReleased(WM_ITEM_DELETED, wParam, GetEntryTask(entry))) rows.push_back(entry);
        return FALSE;
      },
      nullptr, FALSE);
  if (rows.empty()) return 0;
  const ShownPlace shown = NoteShownPlace(TRUE);
  // Backwards, so children go before their parents. Deleting a parent's row takes its child rows
  // along, and their handles later in the list would then be invalid.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) RemoveTaskRow(*row);
  PutBackShownPlace(shown);
  if (HTREEITEM selected = m_tree.GetSelectedItem()) m_tree.EnsureVisible(selected);
  return 0;
}

void CDlgPageOutline::RemoveTaskRow(HTREEITEM row) {
  if (row == nullptr) return;
  CTodoItem* selected = GetSelectedItem();
  CTodoItem* source = m_context.GetClipboardItem();
  CTodoTree* tree = m_context.GetTodoTree();
  if (selected != nullptr && source != nullptr && tree != nullptr && tree->IsInSubtree(selected, source))
    m_context.SetClipboardItem(nullptr, FALSE);
  m_context.ResetOutlineSelection();
  m_tree.DeleteItem(row);
  // The tree control picks another selection when the selected row goes. The remembered row and ID
  // are taken from what it chose, with -1 for a group header or no row at all.
  HTREEITEM next = m_tree.GetSelectedItem();
  CTodoItem* task = GetEntryTask(next);
  m_context.SetRememberedOutlineTreeItem(next);
  m_context.SetRememberedOutlineItemID(task != nullptr ? task->GetID() : -1);
  UpdateToolbars();
}

// --- CDlgPage's hooks --------------------------------------------------------

void CDlgPageOutline::EndEditing() {
  CloseInPlaceDueDate();
  EndLabelEdit();
}

// Neither the in-place due date nor a caption edit is kept: their row's task
// is going. A new task's edit drops the new task.
void CDlgPageOutline::AbandonEdits() {
  if (m_dueDate.GetSafeHwnd() != nullptr && m_dueDate.IsWindowVisible()) {
    // Cleared before the control is hidden, so that nothing which runs as it disappears finds a
    // changed date to save.
    m_bDueDateChanged = FALSE;
    m_dueDate.ShowWindow(SW_HIDE);
  }
  // TRUE cancels the label edit, so the typed text is dropped.
  if (IsEditingCaption()) m_tree.EndEditLabelNow(TRUE);
}

// After an undo or redo: the rows went before the step ran (its notice), so
// the view is built again from the tree.
void CDlgPageOutline::InvalidateLists() {
  if (m_tree.GetSafeHwnd() == nullptr) return;
  // Read before the rebind, since OnNotify overwrites the remembered ID whenever the tree's
  // selection changes. Just positive values are posted back, as -1 stands for no task.
  const LONG selected = m_context.GetRememberedOutlineItemID();
  RebindOutline();
  if (selected > 0) PostMessage(WM_SELECT_ITEM, static_cast<WPARAM>(selected), 0);
}

// A pasted note changes no row: a repaint shows its sign.
void CDlgPageOutline::RefreshAfterNotePaste() {
  // The rows, their handles and the scroll position all stay, so no rebind is needed.
  if (m_tree.GetSafeHwnd() != nullptr) m_tree.Invalidate();
}

LONG CDlgPageOutline::GetRememberedSelection() const { return m_context.GetRememberedOutlineItemID(); }

// Enough room for one whole row, also when the tree is empty.
BOOL CDlgPageOutline::CanFind() { return m_tree.GetSafeHwnd() != nullptr && m_tree.GetVisibleCount() > 0; }

void CDlgPageOutline::OnReloadFromFile() {
  EndEditing();
  // The main window does the reloading. The command is posted, so this handler has returned before
  // the tasks are replaced; the edits were ended above while their tasks still exist.
  if (IAppContextUi* ui = m_context.GetUi()) ui->PostToMainFrame(WM_COMMAND, ID_OUTLINE_REFRESH_DOCUMENT, 0);
}

// Builds the rows again from the tasks in memory, without reading the file as OnReloadFromFile
// asks for. The edits end first, because their rows are replaced.
void CDlgPageOutline::OnRefreshTree() {
  EndEditing();
  RebindOutline();
}
