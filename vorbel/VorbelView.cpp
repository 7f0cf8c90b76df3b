/*
 * Runs the main window's form: a tab strip holding three pages, a title caption and a More button
 * that pops up the shown page's menu. Create binds the controls, OnInitialUpdate makes the pages,
 * and ShowPage then does the switching, at the start as on a tab change. The page array owns the
 * page objects; the active pointer and index mark the one on screen, and HidePage resets them to
 * null and -1 together. Indexes 0 and 1, the outline and the to-do list, share the selected task
 * and take toolbar room; index 2, the contexts page, does neither. RecalcLayout places title, tab
 * control and button, then has SizeActivePage fit the page.
 */
#include "vorbel/VorbelView.h"

#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "model/TodoItem.h"
#include "platform/gui/Activation.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/MenuApi.h"
#include "platform/gui/Message.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/Window.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/gdi/ClientDC.h"
#include "platform/gui/gdi/DC.h"
#include "platform/gui/gdi/Gdi.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/shell/InputPanel.h"
#include "resources/include/outline_page.rh"
#include "resources/include/todo_page.rh"
#include "storage/CommonHelpers.h"
#include "storage/DatabaseConfig.h"
#include "storage/MainLog.h"
#include "ui/dialogs/DlgOptions.h"
#include "ui/pages/DlgPageOutline.h"
#include "ui/pages/DlgPagePlaces.h"
#include "ui/pages/DlgPageTodo.h"
#include "vorbel/MainFrame.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Mapped to an empty handler, so the command counts as handled here and is routed no further.
constexpr UINT ID_IGNORED = 32903;
constexpr int kVgaTabHeight = 32;

CAppSettings& Settings() { return GetAppContext().GetSettings(); }

// The task pages' side of a page; null for a window that is not one.
CDlgPage* AsPage(CWnd* page) { return dynamic_cast<CDlgPage*>(page); }

// The More button's size: wider with its text, doubled on a high-resolution screen.
SIZE MoreButtonSize() {
  const BOOL vga = IsVGAScreen();
  // OnDrawItem picks its pictures by comparing the width with 44, so the sizes must stay on their
  // sides of it: the narrow button doubled is 32, the wide one undoubled is 45.
  SIZE size = Settings().m_bShowMoreButtonText ? SIZE{45, 16} : SIZE{16, 16};
  if (vga) {
    size.cx *= 2;
    size.cy *= 2;
  }
  return size;
}

}  // namespace

IMPLEMENT_DYNCREATE(CVorbelView, CFormView)

BEGIN_MESSAGE_MAP(CVorbelView, CFormView)
  ON_WM_SIZE()
  ON_WM_DESTROY()
  ON_MESSAGE(WM_RECALC_LAYOUT, &CVorbelView::OnRecalcLayoutMessage)
  ON_WM_CTLCOLOR()
  ON_WM_DRAWITEM()
  ON_NOTIFY(TCN_SELCHANGING, CVorbelView::IDC_TABS, &CVorbelView::OnTabSelChanging)
  ON_NOTIFY(TCN_SELCHANGE, CVorbelView::IDC_TABS, &CVorbelView::OnTabSelChange)
  ON_BN_CLICKED(CVorbelView::IDC_MORE, &CVorbelView::OnMoreButton)
  ON_COMMAND(ID_IGNORED, &CVorbelView::OnIgnoredCommand)
  ON_COMMAND(ID_TOOLS_OPTIONS, &CVorbelView::OnOptions)
  ON_COMMAND(ID_FILE_IMPORT, &CVorbelView::OnFileImport)
  ON_COMMAND(ID_FILE_EXPORT, &CVorbelView::OnFileExport)
  ON_COMMAND(ID_FILE_BACKUP, &CVorbelView::OnFileBackup)
  ON_COMMAND(ID_FILE_RESTORE, &CVorbelView::OnFileRestore)
  ON_COMMAND(ID_FILE_EXPORT_CSV, &CVorbelView::OnExportCsv)
  ON_COMMAND(ID_FILE_IMPORT_CSV, &CVorbelView::OnImportCsv)
  ON_COMMAND(ID_FILE_DUMP_DATA, &CVorbelView::OnDumpData)
  ON_COMMAND(ID_FILE_CLOUD_SYNC, &CVorbelView::OnFileInetSync)
  ON_COMMAND(ID_TOOLS_DATABASE_INFO, &CVorbelView::OnDatabaseInfo)
  ON_COMMAND(ID_OUTLINE_NEW_TASK, &CVorbelView::OnNewTask)
  ON_COMMAND(ID_OUTLINE_NEW_SUBTASK, &CVorbelView::OnNewSubtask)
  ON_COMMAND(ID_OUTLINE_DELETE_TASK, &CVorbelView::OnDeleteTask)
  ON_COMMAND_RANGE(IDC_TODO_UP, IDC_TODO_DOWN, &CVorbelView::OnTodoPaging)
  ON_UPDATE_COMMAND_UI(ID_FILE_IMPORT, &CVorbelView::OnUpdateProviderOpen)
  ON_UPDATE_COMMAND_UI(ID_FILE_EXPORT, &CVorbelView::OnUpdateFileExport)
  ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_AS, &CVorbelView::OnUpdateProviderOpen)
  ON_UPDATE_COMMAND_UI(ID_FILE_CLOUD_SYNC, &CVorbelView::OnUpdateProviderOpen)
  ON_UPDATE_COMMAND_UI(ID_OUTLINE_NEW_TASK, &CVorbelView::OnUpdateOutlineShown)
  ON_UPDATE_COMMAND_UI(ID_OUTLINE_NEW_SUBTASK, &CVorbelView::OnUpdateOutlineTaskChosen)
  ON_UPDATE_COMMAND_UI(ID_OUTLINE_DELETE_TASK, &CVorbelView::OnUpdateOutlineTaskChosen)
END_MESSAGE_MAP()

CVorbelView::CVorbelView() : CFormView(IDD) {}

// OnDestroy has usually destroyed the page windows by now, but it leaves the objects, which are
// freed here. WM_SETFONT does not hand the font over to the caption, so it is deleted here too.
CVorbelView::~CVorbelView() {
  for (CWnd*& page : m_pPages) {
    if (page != nullptr && page->m_hWnd != nullptr) page->DestroyWindow();
    delete page;
    page = nullptr;
  }
  m_pActivePage = nullptr;
  if (m_hTitleFont != nullptr) DeleteObject(m_hTitleFont);
}

void CVorbelView::DoDataExchange(CDataExchange* pDX) {
  CFormView::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_MORE, m_btnMore);
  DDX_Control(pDX, IDC_TITLE, m_stTitle);
  DDX_Control(pDX, IDC_TABS, m_tabCtrl);
}

BOOL CVorbelView::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                         CWnd* pParentWnd, UINT nID, CCreateContext* pContext) {
  if (!CFormView::Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext)) return FALSE;
  ModifyStyle(0, WS_CLIPCHILDREN);  // the view's background stays off the tab strip and the pages
  // The view lays its controls out to whatever room it gets; it never scrolls.
  SetScrollSizes(MM_TEXT, CSize(0, 0));
  UpdateData(FALSE);  // binds the controls
  // A form without one of these controls fails the creation, so the code that runs afterwards
  // finds them bound.
  if (m_tabCtrl.m_hWnd == nullptr || m_btnMore.m_hWnd == nullptr || m_stTitle.m_hWnd == nullptr) return FALSE;
  // The strip stays hidden until OnInitialUpdate, the button until ShowPage finds a page with a
  // menu.
  m_tabCtrl.ShowWindow(SW_HIDE);
  if (IsVGAScreen()) m_tabCtrl.SendMessage(TCM_SETITEMSIZE, 0, MAKELPARAM(0, kVgaTabHeight));
  m_btnMore.ShowWindow(SW_HIDE);

  auto tabFont = reinterpret_cast<HFONT>(m_tabCtrl.SendMessage(WM_GETFONT));
  LOGFONT lf{};
  if (tabFont != nullptr && GetObject(tabFont, sizeof(lf), &lf) != 0) {
    // The settings keep font sizes as a 240x320 screen shows them and double
    // them on a high-resolution one, where the tab font is doubled already.
    const int height = IsVGAScreen() ? static_cast<int>(std::lround(lf.lfHeight / 2.0)) : lf.lfHeight;
    // Rounding goes to the nearest whole height with halves away from zero, and the sign is kept:
    // on a high-resolution screen -24 is stored as -12, and -23 (half of it -11.5) as -12 too.
    Settings().SetBaseFont(lf.lfFaceName, height);
    lf.lfWeight = FW_BOLD;
    // The title font uses the undivided height, since it goes straight to this screen and not
    // through the settings.
    m_hTitleFont = CreateFontIndirect(&lf);
    if (m_hTitleFont != nullptr) m_stTitle.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_hTitleFont), TRUE);
  }
  return TRUE;
}

// Takes ownership of the page and deletes the one it replaces; null empties the slot. An index out
// of range changes nothing and leaves the page with the caller.
void CVorbelView::SetPage(int nIndex, CWnd* pPage) {
  if (nIndex < 0 || nIndex >= kPageCount) return;
  // Must come before the old page is destroyed, or the active pointer would be left pointing at a
  // deleted object.
  if (m_pPages[nIndex] == m_pActivePage && m_pActivePage != nullptr) HidePage();
  if (m_pPages[nIndex] != nullptr && m_pPages[nIndex] != pPage) {
    if (m_pPages[nIndex]->m_hWnd != nullptr) m_pPages[nIndex]->DestroyWindow();
    delete m_pPages[nIndex];
  }
  m_pPages[nIndex] = pPage;
  m_bPagesCreated = m_pPages[0] != nullptr && m_pPages[1] != nullptr && m_pPages[2] != nullptr;
}

// Can be called again: the item count and the pages flag keep tabs and pages from being made
// twice, while the page choice, the layout and the contents of the outline and contexts pages are
// renewed.
void CVorbelView::OnInitialUpdate() {
  CFormView::OnInitialUpdate();
  if (!m_tabCtrl.IsWindowVisible()) m_tabCtrl.ShowWindow(SW_SHOW);
  if (m_tabCtrl.GetItemCount() == 0) {
    m_tabCtrl.SendMessage(CCM_SETVERSION, 0x20C, 0);
    const UINT tabs[kPageCount] = {IDS_TAB_OUTLINE, IDS_TAB_TODO, IDS_TAB_CONTEXTS};
    for (int i = 0; i < kPageCount; ++i) {
      CString text;
      text.LoadString(tabs[i]);
      m_tabCtrl.InsertItem(i, text);
    }
  }
  if (!m_bPagesCreated) CreatePages();
  m_stTitle.Invalidate();

  LONG index = 0;
  if (CDatabaseConfig* config = GetAppContext().GetDatabaseConfig()) index = config->GetMainWndActivePageIndex();
  // A missing configuration or a saved index outside the three pages falls back to the outline.
  if (index < 0 || index >= kPageCount) index = 0;
  m_tabCtrl.SetCurSel(static_cast<int>(index));
  // Setting the selection from code sends no change notification, so the page has to be shown by
  // hand.
  ShowPage(m_tabCtrl.GetCurSel());
  RecalcLayout(TRUE);
  if (auto* places = dynamic_cast<CDlgPagePlaces*>(m_pPages[2])) places->FillContextList();
  if (auto* outline = dynamic_cast<CDlgPageOutline*>(m_pPages[0])) outline->RebindOutline();
}

// The pages live in the tab control, hidden until shown.
void CVorbelView::CreatePages() {
  // The unique pointer holds the page until its window exists. If that fails, the page is freed
  // and its slot stays null, which ShowPage passes over.
  if (m_pPages[0] == nullptr) {
    auto outline = std::make_unique<CDlgPageOutline>(&m_tabCtrl);
    if (outline->Create(&m_tabCtrl)) {
      SetPage(0, outline.release());
    } else {
      GetLog()->Error(u"CVorbelView: the outline page could not be made.");
    }
  }
  if (m_pPages[1] == nullptr) {
    auto todo = std::make_unique<CDlgPageTodo>(&m_tabCtrl);
    if (todo->Create(&m_tabCtrl)) {
      SetPage(1, todo.release());
    } else {
      GetLog()->Error(u"CVorbelView: the to-do list page could not be made.");
    }
  }
  if (m_pPages[2] == nullptr) {
    auto places = std::make_unique<CDlgPagePlaces>(this);
    if (places->Create(&m_tabCtrl)) {
      SetPage(2, places.release());
    } else {
      GetLog()->Error(u"CVorbelView: the contexts page could not be made.");
    }
  }
  // Set even when a page failed, so a later OnInitialUpdate does not try that page again.
  m_bPagesCreated = TRUE;
}

void CVorbelView::HidePage() {
  if (m_pActivePage != nullptr && m_pActivePage->m_hWnd != nullptr) {
    // Ends a mouse capture or similar mode while the page is still visible and able to clean up.
    m_pActivePage->SendMessage(WM_CANCELMODE);
    m_pActivePage->ShowWindow(SW_HIDE);
  }
  m_pActivePage = nullptr;
  m_nActiveIndex = -1;
}

// Leaves no page shown when the index is out of range, the slot is empty or the page has no
// window.
void CVorbelView::ShowPage(int nIndex) {
  // The selected task stays selected between the outline and the to-do list.
  LONG selectedId = -1;
  if (m_nActiveIndex == 0 || m_nActiveIndex == 1) {
    CDlgPage* shown = AsPage(m_pActivePage);
    const CTodoItem* task = shown != nullptr ? shown->GetSelectedTask() : nullptr;
    if (task != nullptr) selectedId = task->GetID();
  }
  // The selected task has to be read before this call, which clears the active pointer and index.
  HidePage();
  if (m_tabCtrl.m_hWnd != nullptr && nIndex >= 0 && nIndex < kPageCount && m_pPages[nIndex] != nullptr &&
      m_pPages[nIndex]->m_hWnd != nullptr) {
    SipShowIM(SIPF_OFF);
    m_pActivePage = m_pPages[nIndex];
    m_nActiveIndex = nIndex;
    m_pActivePage->ShowWindow(SW_SHOW);
    // The message makes the page run its own focus handling; it does not by itself move the
    // system's focus, as FocusActivePage does.
    m_pActivePage->SendMessage(WM_SETFOCUS);
    SizeActivePage();
    // The task is carried over on a direct change between the two task pages. Going from 0 to 2
    // and then to 1 carries nothing, because the second step starts from the contexts page and the
    // ID stays -1.
    if (selectedId != -1 && (nIndex == 0 || nIndex == 1)) {
      if (CDlgPage* page = AsPage(m_pActivePage)) page->SelectTaskById(selectedId);
    }
    // Sends no change notification, so this does not come back into ShowPage.
    if (m_tabCtrl.GetCurSel() != nIndex) m_tabCtrl.SetCurSel(nIndex);
    // A command line's task to select that came before the page existed.
    if (nIndex == 0) {
      auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame());
      // Zero means no task is waiting. The message is posted, not sent, so the selection happens
      // after the rest of OnInitialUpdate, which rebinds the outline once this method has
      // returned.
      if (const LONG pending = frame != nullptr ? frame->TakePendingGotoTaskID() : 0; pending > 0)
        m_pActivePage->PostMessage(WM_SELECT_ITEM, static_cast<WPARAM>(pending), 1);
    }
  }
  if (m_btnMore.m_hWnd != nullptr) m_btnMore.ShowWindow(GetActiveMoreMenu() != nullptr ? SW_SHOW : SW_HIDE);
}

HMENU CVorbelView::GetActiveMoreMenu() const {
  CDlgPage* page = AsPage(m_pActivePage);
  return page != nullptr ? page->GetMoreMenu() : nullptr;
}

int CVorbelView::GetActivePageToolbarHeight() const {
  CDlgPage* page = AsPage(m_pActivePage);
  return page != nullptr && (m_nActiveIndex == 0 || m_nActiveIndex == 1) ? page->GetToolbarHeight() : 0;
}

// Only the contexts page may refuse (while a context's caption is edited).
BOOL CVorbelView::CanResizeActivePage() const {
  CDlgPage* page = AsPage(m_pActivePage);
  return m_nActiveIndex != 2 || page == nullptr || page->CanResize();
}

void CVorbelView::RecalcLayout(BOOL bForce) {
  // A size message can arrive while the form is being created, before the controls are bound.
  if (m_tabCtrl.m_hWnd == nullptr) return;
  CAppSettings& settings = Settings();
  CRect client;
  GetClientRect(&client);
  int bottom = client.bottom;
  if (m_nActiveIndex == 0 || m_nActiveIndex == 1) bottom -= GetActivePageToolbarHeight();
  const SIZE button = MoreButtonSize();
  const int titleHeight = settings.m_bShowAppTitle ? LayOutTitle(client, button) : 0;
  if (!settings.m_bShowAppTitle) m_stTitle.ShowWindow(SW_HIDE);
  // The tab control reaches 3 pixels past the left edge and 1 past the right, which puts its side
  // borders outside the view: in a client 240 wide it runs from -3 to 241.
  m_tabCtrl.MoveWindow(-3, titleHeight, client.right + 4, bottom - titleHeight);

  const int buttonX = client.right - button.cx - 5;
  // With the title shown the button stands in the title strip, otherwise in the bottom right
  // corner. For a client of 240 by 320, a toolbar of 24 and a button of 16 by 16, bottom is 296
  // and the button goes to 219, 278.
  const int buttonY = settings.m_bShowAppTitle ? kMoreButtonTop : bottom - button.cy - 2;
  m_btnMore.MoveWindow(buttonX, buttonY, button.cx, button.cy);
  // Without the title the button lies over the tab control, its sibling, and must be on top of it
  // to be seen.
  if (!settings.m_bShowAppTitle) {
    ::SetWindowPos(m_btnMore.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  // A forced layout sizes the page even while it refuses to be resized.
  if (bForce || CanResizeActivePage()) SizeActivePage();
}

// The caption keeps its left and top, is as high as its text at least, and
// ends where the More button begins. The strip it stands in is the device's
// 23 pixels (doubled on a high-resolution screen), or more where the text or
// the button need it, so the tab control below covers neither.
int CVorbelView::LayOutTitle(const CRect& client, SIZE button) {
  CRect title;
  m_stTitle.GetWindowRect(&title);
  ScreenToClient(&title);
  CString text;
  m_stTitle.GetWindowText(text);
  CClientDC dc(&m_stTitle);
  // A fresh device context carries the system font, so the caption's own font is selected for
  // measuring and the old one put back before the context is released.
  const HGDIOBJ oldFont = SelectObject(dc.GetSafeHdc(), reinterpret_cast<HFONT>(m_stTitle.SendMessage(WM_GETFONT)));
  const int textHeight = dc.GetTextExtent(text).cy;
  SelectObject(dc.GetSafeHdc(), oldFont);
  // The present height is the lower limit, so the caption grows with a larger font but does not
  // shrink back.
  const int height = std::max<int>(title.Height(), textHeight);
  // The 5 matches the button's right margin in RecalcLayout, so the caption ends exactly at the
  // button's left edge.
  m_stTitle.MoveWindow(title.left, title.top, client.right - title.left - client.left - button.cx - 5, height);
  m_stTitle.ShowWindow(SW_SHOW);
  const int strip = IsVGAScreen() ? 2 * kTitleHeight : kTitleHeight;
  // With a strip of 23, a caption at top 3 and 16 high needs 21 and the strip decides; at 24 high
  // it needs 29, and the tab control starts there unless the button needs more.
  return std::max({strip, title.top + height + 2, kMoreButtonTop + static_cast<int>(button.cy) + 2});
}

void CVorbelView::SizeActivePage() {
  if (m_pActivePage == nullptr || m_pActivePage->m_hWnd == nullptr || m_tabCtrl.m_hWnd == nullptr) return;
  CRect item;
  m_tabCtrl.GetItemRect(m_tabCtrl.GetCurSel(), &item);
  CRect client;
  m_tabCtrl.GetClientRect(&client);
  // The page starts at the top of the tab control and leaves the tab row free below it: a client
  // height of 296, a row of 20 and an edge of 2 give 274. In a very small window the result may be
  // negative and is cut to 0.
  const int height = client.Height() - item.Height() - GetSystemMetrics(SM_CYEDGE);
  m_pActivePage->MoveWindow(client.left, client.top, client.Width(), height > 0 ? height : 0);
}

// Gives the system's focus to the page's main control, or to the page itself when it has none.
void CVorbelView::FocusActivePage() {
  if (m_pActivePage == nullptr || m_pActivePage->m_hWnd == nullptr || !m_tabCtrl.IsWindowVisible()) return;
  CDlgPage* page = AsPage(m_pActivePage);
  CWnd* control = page != nullptr ? page->GetMainControl() : nullptr;
  ::SetFocus(control != nullptr && control->GetSafeHwnd() != nullptr ? control->m_hWnd : m_pActivePage->m_hWnd);
}

void CVorbelView::OnSyncInProgress(BOOL bInProgress) {
  const BOOL changed = bInProgress != m_bLastSyncInProgress;
  // Remembered before the activation test, so a change met while the main window is inactive is
  // not acted on later by a repeated notice.
  m_bLastSyncInProgress = bInProgress;
  if (!changed) return;
  auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame());  // the main window
  if (frame == nullptr || frame->m_hWnd == nullptr || !frame->IsActive()) return;
  const BOOL page = m_pActivePage != nullptr && m_pActivePage->m_hWnd != nullptr;
  if (bInProgress) {
    GetLog()->Write(u"Sync in progress, sending WM_CANCELMODE");
    if (page) m_pActivePage->SendMessage(WM_CANCELMODE);
    return;
  }
  // The start took the page's command bar, and the keys of an edit it ended
  // while the wait window held the main window. The main window kept the
  // activation all along, so no activation gives them back: the page is
  // shown again, as a tab change shows it.
  GetLog()->Write(u"Sync over, the page takes the keys again");
  if (page) m_pActivePage->SendMessage(WM_SETFOCUS);
}

BOOL CVorbelView::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN || pMsg->message == WM_KEYUP || pMsg->message == WM_CHAR) {
    const HWND focus = ::GetFocus();
    const bool fromTabs = pMsg->wParam == VK_DOWN && m_tabCtrl.m_hWnd != nullptr && focus == m_tabCtrl.m_hWnd;
    const bool fromMore = pMsg->wParam == VK_UP && m_btnMore.m_hWnd != nullptr && focus == m_btnMore.m_hWnd;
    if (fromTabs || fromMore) {
      // The key-down moves the focus. The key is swallowed in either case, so the tab strip or the
      // button does not act on it as well.
      if (pMsg->message == WM_KEYDOWN) FocusActivePage();
      return TRUE;
    }
  }
  return CFormView::PreTranslateMessage(pMsg);
}

void CVorbelView::OnSize(UINT nType, int cx, int cy) {
  CFormView::OnSize(nType, cx, cy);
  // Not forced: a contexts page with a caption being edited keeps its size, while the title, tabs
  // and button are still laid out.
  RecalcLayout(FALSE);
}

// Destroys the windows but keeps the page objects for the destructor. With the active page reset,
// calls that still arrive find nothing to act on.
void CVorbelView::OnDestroy() {
  for (CWnd* page : m_pPages) {
    if (page != nullptr && page->m_hWnd != nullptr) page->DestroyWindow();
  }
  m_pActivePage = nullptr;
  m_nActiveIndex = -1;
  CFormView::OnDestroy();
}

LRESULT CVorbelView::OnRecalcLayoutMessage(WPARAM, LPARAM) {
  RecalcLayout(FALSE);
  return 0;
}

HBRUSH CVorbelView::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  HBRUSH brush = CFormView::OnCtlColor(pDC, pWnd, nCtlColor);
  // The base class's brush is kept; what changes is the text colour, and just for the title
  // caption.
  if (pWnd != nullptr && pWnd->m_hWnd == m_stTitle.m_hWnd) pDC->SetTextColor(GetSysColor(COLOR_ACTIVECAPTION));
  return brush;
}

void CVorbelView::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct) {
  if (nIDCtl != IDC_MORE || lpDrawItemStruct == nullptr) {
    Default();
    return;
  }
  CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
  CRect rc(lpDrawItemStruct->rcItem);
  // The flag keeps the button drawn as pushed while its menu is open, when the button's own state
  // no longer says so.
  const BOOL pushed = m_bMorePushed || (lpDrawItemStruct->itemState & ODS_SELECTED) != 0;
  dc->DrawFrameControl(&rc, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
  if (lpDrawItemStruct->itemState & ODS_FOCUS) {
    CRect focus = rc;
    focus.DeflateRect(1, 1);
    dc->DrawFocusRect(&focus);
  }
  // The wide button shows the More pictures, the narrow one the drop arrows.
  CImageList* images =
      GetAppContext().GetImageList(rc.Width() > 44 ? IMAGELIST_MORE_BUTTON : IMAGELIST_DROP_ARROW);
  if (images != nullptr) images->Draw(dc, pushed ? 1 : 0, rc.TopLeft(), ILD_TRANSPARENT);
}

void CVorbelView::OnTabSelChanging(NMHDR*, LRESULT* pResult) {
  if (pResult != nullptr) *pResult = 0;  // always allowed
}

void CVorbelView::OnTabSelChange(NMHDR*, LRESULT* pResult) {
  const int index = m_tabCtrl.GetCurSel();
  ShowPage(index);
  // Saved so that OnInitialUpdate can choose the same tab again.
  if (CDatabaseConfig* config = GetAppContext().GetDatabaseConfig()) config->SetMainWndActivePageIndex(index);
  if (pResult != nullptr) *pResult = 0;
}

void CVorbelView::OnMoreButton() {
  HMENU menu = GetActiveMoreMenu();
  if (m_pActivePage == nullptr || menu == nullptr) return;
  CRect button;
  m_btnMore.GetWindowRect(&button);
  m_bMorePushed = TRUE;
  m_btnMore.Invalidate();
  // The menu opens away from the edge the button stands at: downwards from the title strip,
  // upwards from the bottom corner, where RecalcLayout puts the button without a title.
  const BOOL down = Settings().m_bShowAppTitle;
  const UINT flags = TPM_RIGHTALIGN | (down ? TPM_TOPALIGN : TPM_BOTTOMALIGN);
  // Returns once the menu has closed. The chosen command goes to the page's window as a posted
  // message, so it runs after this method has restored focus and button.
  TrackPopupMenu(menu, flags, button.right, down ? button.bottom : button.top, 0, m_pActivePage->m_hWnd, nullptr);
  // The tap on the button took the focus from the page's list: the keys go
  // back there, before the chosen command runs, as after a dialog.
  if (::GetFocus() == m_btnMore.m_hWnd) FocusActivePage();
  m_bMorePushed = FALSE;
  m_btnMore.Invalidate();
  // Paints the released button at once, before the chosen command can keep the thread busy.
  m_btnMore.UpdateWindow();
}

void CVorbelView::OnIgnoredCommand() {}

void CVorbelView::OnOptions() {
  // Read before the dialog, so that the layout is redone just when the title was switched on or
  // off.
  const BOOL showedTitle = Settings().m_bShowAppTitle;
  CDlgOptions dialog(nullptr, AfxGetMainWnd());
  dialog.DoModal();
  if (Settings().m_bShowAppTitle != showedTitle) RecalcLayout(FALSE);
  // Sent however the dialog was closed, and down through nested children, so the controls inside
  // the pages get it too.
  SendMessageToDescendants(WM_APPLY_APPEARANCE, 0, 0, TRUE, TRUE);
  // The options may change what the to-do list holds and how it is ordered.
  if (auto* todo = dynamic_cast<CDlgPageTodo*>(m_pPages[1]); todo != nullptr && todo->m_hWnd != nullptr)
    todo->RebindTodoList();
}
