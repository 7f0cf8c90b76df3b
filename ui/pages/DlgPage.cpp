/*
 * Carries the behaviour that the program's pages have in common: command bar, undo, screen
 * orientation, find, pasting into notes, reminder commands and the recurrence wizard. Commands
 * arrive through the message map; unhandled ones are offered to the application, and file and tool
 * commands are posted to the main frame. Undo, find, paste, reminder and orientation commands call
 * EndEditing before anything else. Data, settings and the find state are shared through the
 * application's context. CreateCommandBar has to run before AdjustMenuBar, which works on the menu
 * that the bar holds.
 */
#include "ui/pages/DlgPage.h"

#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "app/ReminderSvcController.h"
#include "app/TaskRelease.h"
#include "model/PlaceItems.h"
#include "model/RecurrencePattern.h"
#include "model/ReminderItem.h"
#include "model/ReminderNotifier.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "model/UndoActionTodoItem.h"
#include "model/UndoManager.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/CmdUI.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/Message.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/Window.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/shell/FindReplaceDialog.h"
#include "platform/shell/Toolbar.h"
#include "platform/system/GlobalMemory.h"
#include "resources/include/outline_page.rh"
#include "storage/CommonHelpers.h"
#include "storage/DataProvider.h"
#include "storage/DatabaseConfig.h"
#include "storage/MainLog.h"
#include "ui/dialogs/TaskDates.h"
#include "ui/pages/EditNote.h"
#include "ui/pages/TaskDialogs.h"
#include "ui/pages/UiCommon.h"

#include <algorithm>

namespace {

// The class of the reminder service's window: it exists while the service runs.
constexpr TCHAR kReminderServiceClass[] = u"VBQRem_Notify_Class";

BOOL IsReminderServiceRunning() { return FindWindow(kReminderServiceClass, nullptr) != nullptr; }

// The display orientation of a Tools command.
DWORD OrientationOf(UINT id) {
  switch (id) {
    case ID_ORIENTATION_RIGHT:
      return DMDO_90;
    case ID_ORIENTATION_LEFT:
      return DMDO_270;
    case ID_ORIENTATION_UPSIDE_DOWN:
      return DMDO_180;
    default:
      // Portrait and any id not listed above count as the unrotated screen.
      return DMDO_0;
  }
}

// The clipboard's text, Unicode preferred, else plain text widened; empty
// when it holds none or cannot be opened.
CString ReadClipboardText(HWND owner) {
  CString text;
  // Asked before opening, so the clipboard is not taken from other programs when it holds no text.
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT) && !IsClipboardFormatAvailable(CF_TEXT)) return text;
  if (!OpenClipboard(owner)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    // The handle stays the clipboard's property: its text is copied while locked, and the memory
    // is unlocked but not freed.
    if (auto* wide = static_cast<LPCTSTR>(GlobalLock(data))) {
      text = wide;
      GlobalUnlock(data);
    }
  } else if (HANDLE plain = GetClipboardData(CF_TEXT)) {
    if (auto* narrow = static_cast<const char*>(GlobalLock(plain))) {
      text = CString(narrow);
      GlobalUnlock(plain);
    }
  }
  // Other programs cannot open the clipboard until this call, so each path after a successful
  // OpenClipboard comes through here.
  CloseClipboard();
  return text;
}

// Enables and checks one button of a toolbar for the command-state update.
class CToolbarButtonCmdUI : public CCmdUI {
 public:
  explicit CToolbarButtonCmdUI(HWND bar) : m_hBar(bar) {}
  void Enable(BOOL bOn) override {
    ::SendMessage(m_hBar, TB_ENABLEBUTTON, m_nID, MAKELPARAM(bOn ? TRUE : FALSE, 0));
    // As in MFC, this tells DoUpdate that a handler has decided the state, so it does not go on to
    // enable or disable the button by itself.
    m_bEnableChanged = TRUE;
  }
  void SetCheck(int nCheck) override { ::SendMessage(m_hBar, TB_CHECKBUTTON, m_nID, MAKELPARAM(nCheck != 0, 0)); }
  void SetRadio(BOOL bOn) override { SetCheck(bOn ? 1 : 0); }
  // The undo and redo updates also hand over a menu caption; for a toolbar button it is dropped.
  void SetText(LPCTSTR) override {}

 private:
  HWND m_hBar;
};

BOOL ClipboardHasText() {
  return IsClipboardFormatAvailable(CF_UNICODETEXT) || IsClipboardFormatAvailable(CF_TEXT);
}

}  // namespace

// The commands passed on to the main window are mapped as ranges of a single id, because a range
// handler receives the command id and OnPassOn needs it to post the command again.
BEGIN_MESSAGE_MAP(CDlgPage, CMyDialog)
  ON_WM_DESTROY()
  ON_COMMAND(ID_EDIT_UNDO, &CDlgPage::OnEditUndo)
  ON_COMMAND(ID_EDIT_REDO, &CDlgPage::OnEditRedo)
  ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, &CDlgPage::OnUpdateEditUndo)
  ON_UPDATE_COMMAND_UI(ID_EDIT_REDO, &CDlgPage::OnUpdateEditRedo)
  ON_COMMAND_RANGE(ID_ORIENTATION_PORTRAIT, ID_ORIENTATION_UPSIDE_DOWN, &CDlgPage::OnOrientation)
  ON_UPDATE_COMMAND_UI_RANGE(ID_ORIENTATION_PORTRAIT, ID_ORIENTATION_UPSIDE_DOWN, &CDlgPage::OnUpdateOrientation)
  ON_COMMAND(ID_EDIT_FIND, &CDlgPage::OnEditFind)
  ON_UPDATE_COMMAND_UI(ID_EDIT_FIND, &CDlgPage::OnUpdateEditFind)
  ON_COMMAND(ID_REMINDERS_START, &CDlgPage::OnRemindersStart)
  ON_COMMAND(ID_REMINDERS_STOP, &CDlgPage::OnRemindersStop)
  ON_COMMAND(ID_REMINDERS_SHOW_WINDOW, &CDlgPage::OnRemindersShowWindow)
  ON_UPDATE_COMMAND_UI(ID_REMINDERS_START, &CDlgPage::OnUpdateRemindersStart)
  ON_UPDATE_COMMAND_UI(ID_REMINDERS_STOP, &CDlgPage::OnUpdateRemindersRunning)
  ON_UPDATE_COMMAND_UI(ID_REMINDERS_SHOW_WINDOW, &CDlgPage::OnUpdateRemindersRunning)
  ON_COMMAND_RANGE(ID_FILE_SAVE_AS, ID_FILE_SAVE_AS, &CDlgPage::OnPassOn)
  ON_COMMAND_RANGE(ID_FILE_IMPORT_CSV, ID_FILE_IMPORT_CSV, &CDlgPage::OnPassOn)
  ON_COMMAND_RANGE(ID_FILE_EXPORT_CSV, ID_FILE_EXPORT_CSV, &CDlgPage::OnPassOn)
  ON_COMMAND_RANGE(ID_FILE_DUMP_DATA, ID_FILE_DUMP_DATA, &CDlgPage::OnPassOn)
  ON_COMMAND_RANGE(ID_FILE_BACKUP, ID_FILE_BACKUP, &CDlgPage::OnPassOn)
  ON_COMMAND_RANGE(ID_FILE_RESTORE, ID_FILE_RESTORE, &CDlgPage::OnPassOn)
  ON_COMMAND_RANGE(ID_TOOLS_OPTIONS, ID_TOOLS_OPTIONS, &CDlgPage::OnPassOn)
  ON_COMMAND_RANGE(ID_TOOLS_DATABASE_INFO, ID_TOOLS_DATABASE_INFO, &CDlgPage::OnPassOn)
  ON_COMMAND_RANGE(ID_FILE_CLOUD_SYNC, ID_FILE_CLOUD_SYNC, &CDlgPage::OnPassOn)
  ON_COMMAND_RANGE(ID_FILE_IMPORT, ID_FILE_EXPORT, &CDlgPage::OnImportExport)
  ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_AS, &CDlgPage::OnUpdateProviderOpen)
  ON_UPDATE_COMMAND_UI(ID_FILE_IMPORT_CSV, &CDlgPage::OnUpdateProviderOpen)
  ON_UPDATE_COMMAND_UI(ID_FILE_EXPORT_CSV, &CDlgPage::OnUpdateProviderOpen)
  ON_UPDATE_COMMAND_UI(ID_FILE_CLOUD_SYNC, &CDlgPage::OnUpdateProviderOpen)
  ON_UPDATE_COMMAND_UI(ID_FILE_IMPORT, &CDlgPage::OnUpdateImport)
  ON_UPDATE_COMMAND_UI(ID_FILE_EXPORT, &CDlgPage::OnUpdateExport)
END_MESSAGE_MAP()

CDlgPage::CDlgPage(UINT nIDTemplate, CWnd* pParent, CAppContext& context)
    : CMyDialog(nIDTemplate, pParent), m_context(context) {}

// Covers a page whose window never went through OnDestroy; after OnDestroy there is no dialog left
// to close.
CDlgPage::~CDlgPage() { CloseFindDialog(); }

// A command nobody on the page handles goes on to the application, as the
// framework does for a dialog's commands: File New, Open, Exit and About
// reach the program from the page's menu bar.
BOOL CDlgPage::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CMyDialog::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  // Only commands and their state queries go on, with ids from 0x8000 to 0xEFFF. Smaller ids, such
  // as those of the dialog's own controls, stay here, and so do system commands, which start at
  // 0xF000.
  if ((nCode != CN_COMMAND && nCode != CN_UPDATE_COMMAND_UI) || nID < 0x8000 || nID >= 0xF000) return FALSE;
  CWinApp* app = AfxGetApp();
  return app != nullptr && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

UINT CDlgPage::GetNoteOwnerErrorText() const { return IDS_ITEM_UPDATE_ERROR; }

void CDlgPage::OnDestroy() {
  CloseFindDialog();
  // The bar is created as a child of the top-level window, so it would outlive the page's window
  // if it were not destroyed here.
  if (m_commandBar.GetSafeHwnd() != nullptr) m_commandBar.DestroyWindow();
  CMyDialog::OnDestroy();
}

// --- the command bar -----------------------------------------------------------

CWnd* CDlgPage::BarHost() {
  CWnd* top = GetTopLevelParent();
  // The page itself stands in when it has no top-level parent, so the bar is always given a
  // window.
  return top != nullptr ? top : this;
}

void CDlgPage::CreateCommandBar(UINT classicMenu, UINT wm2005Menu, UINT toolbar, UINT toolbarVga, LPTSTR* tips,
                                int tipCount) {
  // A second call replaces the earlier bar instead of adding another to the same host.
  if (m_commandBar.GetSafeHwnd() != nullptr) m_commandBar.DestroyWindow();
  if (!m_commandBar.CreateEx(BarHost(), WS_CHILD)) {
    GetLog()->Error(u"The command bar of page %u could not be made.", m_nIDTemplate);
    return;
  }
  m_commandBar.ModifyStyle(0, CCS_BOTTOM);
  // The bar's parent window is the host, but with TB_SETPARENT the toolbar sends its notifications
  // to this page.
  m_commandBar.SendMessage(TB_SETPARENT, reinterpret_cast<WPARAM>(m_hWnd));
  // Kept for AdjustMenuBar, which must look for the Tools menu in the layout that was really
  // loaded, even if the setting changes later.
  m_bClassicMenus = !m_context.GetSettings().m_bWM2005Menus;
  m_commandBar.InsertMenuBar(m_bClassicMenus ? classicMenu : wm2005Menu);
  if (m_bClassicMenus) {
    const BOOL vga = IsVGAScreen();
    // Button size first, then the image inside it. The button is 14 pixels larger each way on a
    // VGA screen (46 by 44 around 32 by 30), otherwise 7 wider and 6 taller (23 by 21 around 16 by
    // 15).
    m_commandBar.SetSizes(vga ? CSize(46, 44) : CSize(23, 21), vga ? CSize(32, 30) : CSize(16, 15));
    if (!m_commandBar.LoadToolBar(vga ? toolbarVga : toolbar))
      GetLog()->Error(u"Toolbar %u is missing.", vga ? toolbarVga : toolbar);
    m_commandBar.AddToolTips(tipCount, tips);
    m_commandBar.SetBarStyle(m_commandBar.GetBarStyle() | CBRS_TOOLTIPS);
  }
  m_commandBar.SendMessage(TB_AUTOSIZE);
}

void CDlgPage::ShowCommandBar(BOOL show) {
  // CreateCommandBar may have failed and only logged it; the page then goes on without a bar.
  if (m_commandBar.GetSafeHwnd() == nullptr) return;
  // Over the frame's own bar, which stays below it.
  if (show) ::SetWindowPos(m_commandBar.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  m_commandBar.Show(show);
}

// Fits the loaded menu to the settings and returns the Tools submenu, or null when there is no
// bar, no menu or no submenu at the expected position. Entries are removed from the menu itself,
// so they come back only when the bar is created again.
HMENU CDlgPage::AdjustMenuBar() {
  CMenu* bar = m_commandBar.GetSafeHwnd() != nullptr ? m_commandBar.GetMenuBarMenu() : nullptr;
  HMENU menuBar = bar != nullptr ? bar->m_hMenu : nullptr;
  if (menuBar == nullptr) return nullptr;
  HMENU file = GetSubMenu(menuBar, 0);
  HMENU tools = nullptr;
  if (m_bClassicMenus) {
    tools = GetSubMenu(menuBar, 2);
  } else if (file != nullptr) {
    // In this layout Tools hangs inside File, third from the end: with 12 entries it is at
    // position 9.
    tools = GetSubMenu(file, GetMenuItemCount(file) - 3);  // counted before the removals below
  }
  const CAppSettings& settings = m_context.GetSettings();
  if (file != nullptr && !settings.m_bEnableCSVImportExport) {
    RemoveMenu(file, ID_FILE_EXPORT_CSV, MF_BYCOMMAND);
    RemoveMenu(file, ID_FILE_IMPORT_CSV, MF_BYCOMMAND);
  }
  if (file != nullptr && !settings.m_bEnableDumpData) RemoveMenu(file, ID_FILE_DUMP_DATA, MF_BYCOMMAND);
  // The menu's own wording becomes the caption that the undo and redo updates show while there is
  // no step to take.
  if (HMENU edit = GetSubMenu(menuBar, 1))
    SetUndoRedoTexts(ui_common::MenuText(edit, ID_EDIT_UNDO), ui_common::MenuText(edit, ID_EDIT_REDO));
  return tools;
}

void CDlgPage::SetUndoRedoTexts(LPCTSTR undoText, LPCTSTR redoText) {
  // Both texts are copied, at most 256 characters each, so the caller's buffers need not last.
  m_strUndoText = CString(undoText).Left(256);
  m_strRedoText = CString(redoText).Left(256);
}

// Runs the page's command-state handlers for the plain buttons of a toolbar, so a button follows
// the same rules as the menu entry with its id.
void CDlgPage::UpdateBarButtons(CWnd& bar) {
  if (bar.GetSafeHwnd() == nullptr) return;
  const int count = static_cast<int>(bar.SendMessage(TB_BUTTONCOUNT));
  for (int i = 0; i < count; ++i) {
    TBBUTTON button{};
    if (!bar.SendMessage(TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button))) continue;
    if (button.fsStyle & (TBSTYLE_SEP | TBSTYLE_DROPDOWN)) continue;  // separators, windows and menu buttons
    if (button.idCommand == 0) continue;
    CToolbarButtonCmdUI state(bar.m_hWnd);
    state.m_nID = static_cast<UINT>(button.idCommand);
    state.m_nIndex = static_cast<UINT>(i);
    state.m_nIndexMax = static_cast<UINT>(count);
    // The TRUE asks, as in MFC, for a button to be disabled when nobody handles its command.
    state.DoUpdate(this, TRUE);
  }
}

// Puts the label at the left, the hint at the right and gives the caption the space between them.
// The result is TRUE when the caption's width has changed, which tells the caller that a text cut
// to the old width no longer matches.
BOOL CDlgPage::LayoutZoomBar(CWnd& label, CWnd& caption, CWnd& hint, int width) {
  if (label.GetSafeHwnd() == nullptr) return FALSE;
  CRect labelRect, hintRect, captionRect;
  // These are screen coordinates; only the widths and heights are used below, so no conversion is
  // needed.
  label.GetWindowRect(&labelRect);
  hint.GetWindowRect(&hintRect);
  caption.GetWindowRect(&captionRect);
  const int labelX = 5 + (IsVGAScreen() ? 32 : 16) + 11;  // just right of the zoom icon
  label.MoveWindow(labelX, 5, labelRect.Width(), labelRect.Height());
  const int hintX = width - hintRect.Width() - 5;
  hint.MoveWindow(hintX, 5, hintRect.Width(), hintRect.Height());
  const int captionX = labelX + labelRect.Width() + 5;
  // With width 240, a 16-pixel icon, a label of 40 and a hint of 50, the label starts at 32, the
  // hint at 185 and the caption at 77, which leaves 185 - 5 - 77 = 103. On a narrow page the
  // difference can be negative and is held at 0.
  const int captionWidth = std::max(0, hintX - 5 - captionX);
  caption.MoveWindow(captionX, 5, captionWidth, captionRect.Height());
  return captionWidth != captionRect.Width();
}

// --- undo and redo -----------------------------------------------------------

void CDlgPage::UndoOrRedo(BOOL redo) {
  // Done before the undo manager is asked, so that CanUndo and CanRedo answer for the state after
  // the edit has ended.
  EndEditing();
  CUndoManager* undo = m_context.GetUndoManager();
  if (undo == nullptr || !(redo ? undo->CanRedo() : undo->CanUndo())) return;
  CDataProvider* provider = m_context.GetProvider();
  CTodoTree* tree = m_context.GetTodoTree();
  CPlaceItems* places = m_context.GetPlaces();
  HRESULT hr;
  {
    // The step may free any task: everything that holds one, this page
    // included, lets go of it first; the pages build their rows again when
    // they are shown.
    CTaskRelease release(m_context, nullptr, nullptr);
    hr = redo ? undo->Redo(provider, tree, places) : undo->Undo(provider, tree, places);
  }
  InvalidateLists();
  // The page rebuilds whatever view the step touched when it sees the focus.
  PostMessage(WM_SETFOCUS);
  // Reached for a failed step too: the lists are invalidated and the rebuild is posted in either
  // case, and only then is the result reported.
  CheckResultById(hr, redo ? IDS_REDO_FAILED : IDS_UNDO_FAILED, 0);
  const LONG selected = GetRememberedSelection();
  // Posted after WM_SETFOCUS and therefore handled after it, when the rows exist again. An id of 0
  // or less means that no selection is remembered.
  if (m_context.GetRestoreRememberedSelection() && selected > 0) PostMessage(WM_SELECT_ITEM, selected, 0);
  if (ResetsHScroll()) PostMessage(WM_RESET_HSCROLL);
  PostMessage(WM_UPDATE_TOOLBARS);
}

void CDlgPage::OnEditUndo() { UndoOrRedo(FALSE); }

void CDlgPage::OnEditRedo() { UndoOrRedo(TRUE); }

void CDlgPage::OnUpdateEditUndo(CCmdUI* pCmdUI) {
  CUndoManager* undo = m_context.GetUndoManager();
  const BOOL can = undo != nullptr && undo->CanUndo();
  pCmdUI->Enable(can);
  // The flag is FALSE without an undo manager, so the caption is asked only of one that exists.
  pCmdUI->SetText(can ? undo->GetUndoCaption() : m_strUndoText);
}

void CDlgPage::OnUpdateEditRedo(CCmdUI* pCmdUI) {
  CUndoManager* undo = m_context.GetUndoManager();
  const BOOL can = undo != nullptr && undo->CanRedo();
  pCmdUI->Enable(can);
  pCmdUI->SetText(can ? undo->GetRedoCaption() : m_strRedoText);
}

// --- orientation -------------------------------------------------------------

void CDlgPage::OnOrientation(UINT nID) {
  EndEditing();
  CScreenOrientation& orientation = m_context.GetScreenOrientation();
  if (orientation.IsAnySupported()) orientation.SetOrientation(OrientationOf(nID));  // a refusal says nothing
}

void CDlgPage::OnUpdateOrientation(CCmdUI* pCmdUI) {
  const CScreenOrientation& orientation = m_context.GetScreenOrientation();
  const DWORD value = OrientationOf(pCmdUI->m_nID);
  pCmdUI->Enable(orientation.IsSupported(value));
  pCmdUI->SetCheck(orientation.GetCurrentOrientation() == value ? 1 : 0);
}

// --- find --------------------------------------------------------------------

CFindReplaceDialog* CDlgPage::GetFindDialog() const { return m_findDialog.Get(); }

void CDlgPage::CloseFindDialog() {
  CFindReplaceDialog* dialog = m_findDialog.Get();
  m_findDialog = nullptr;  // the dialog's closing notification finds it forgotten
  if (dialog != nullptr) dialog->SendMessage(WM_CLOSE);
}

void CDlgPage::OnEditFind() {
  EndEditing();
  PrepareFind();
  // At most one find dialog is kept per page; the new one starts with the text and flags
  // remembered in the context.
  CloseFindDialog();
  // As in MFC, the dialog frees itself once its window is destroyed, so it must live on the heap
  // and is deleted here only when Create fails.
  auto* dialog = new CFindReplaceDialog;
  const DWORD flags = m_context.GetFindFlags();
  if (!dialog->Create(TRUE, m_context.GetFindText(), nullptr, flags, this)) {
    delete dialog;
    return;
  }
  m_findDialog = dialog;  // it ticks its whole-word and match-case boxes from the flags
}

void CDlgPage::OnUpdateEditFind(CCmdUI* pCmdUI) { pCmdUI->Enable(CanFind()); }

LRESULT CDlgPage::OnFindNotification(LPARAM lParam) {
  CFindReplaceDialog* dialog = CFindReplaceDialog::GetNotifier(lParam);
  if (dialog == nullptr) return 0;
  if (dialog->IsTerminating()) {
    // A dialog that has already been replaced can still announce its end; it must not clear the
    // pointer to its successor.
    if (dialog == m_findDialog.Get()) m_findDialog = nullptr;
    return 0;
  }
  const CString text = dialog->GetFindString();
  m_context.SetFindText(text);
  // Only the two options the dialog reports are rewritten; the other remembered flag bits are kept
  // for the next search.
  DWORD flags = m_context.GetFindFlags() & ~(FR_WHOLEWORD | FR_MATCHCASE);
  if (dialog->MatchWholeWord()) flags |= FR_WHOLEWORD;
  if (dialog->MatchCase()) flags |= FR_MATCHCASE;
  m_context.SetFindFlags(flags);
  FindItem(text, dialog->MatchCase(), dialog->MatchWholeWord(), dialog->FindNext());
  return 0;
}

LRESULT CDlgPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // RunRecurrenceWizard compares this count before and after its modal dialog to learn whether
  // tasks were released meanwhile.
  if (IsTaskReleaseNotice(message)) ++m_nTaskNotices;
  // The number comes from the context at run time. Without the test for 0, a number not yet set
  // would match WM_NULL.
  if (message != 0 && message == m_context.GetFindMessage()) return OnFindNotification(lParam);
  return CMyDialog::WindowProc(message, wParam, lParam);
}

// --- paste to notes ----------------------------------------------------------

void CDlgPage::PasteToNotes() {
  EndEditing();
  std::unique_ptr<INoteOwner> owner = GetSelectedNoteOwner();
  // No owner means that nothing with a note is selected; the clipboard is then not opened at all.
  if (!owner) return;
  const CString text = ReadClipboardText(m_hWnd);
  if (text.IsEmpty()) return;
  // The view is refreshed only after the note was really changed.
  if (SUCCEEDED(PasteToNote(m_context, *owner, text, GetNoteOwnerErrorText()))) RefreshAfterNotePaste();
}

void CDlgPage::UpdatePasteToNotes(CCmdUI* pCmdUI) {
  // Makes a note owner just to learn whether there is one; the temporary object is freed at once.
  pCmdUI->Enable(GetSelectedNoteOwner() != nullptr && ClipboardHasText());
}

// --- reminder service --------------------------------------------------------

void CDlgPage::OnRemindersStart() {
  EndEditing();
  const auto result = static_cast<HRESULT>(CReminderSvcController::Start(TRUE));
  CheckResult(result, u"Start Reminder Service Failed", nullptr);
}

void CDlgPage::OnRemindersStop() {
  EndEditing();
  const auto result = static_cast<HRESULT>(CReminderSvcController::Stop());
  // A result of 0 is confirmed to the user with a message; other values go to CheckResult.
  if (result == 0) {
    CString text;
    text.LoadString(IDS_REMINDERS_STOPPED);
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  CheckResult(result, u"Stop Reminder Service Failed", nullptr);
}

void CDlgPage::OnRemindersShowWindow() {
  EndEditing();
  CReminderSvcController::ShowRemindersWindow();
}

// The service's window is looked up at each update, so the menu also follows a service started or
// ended outside this page.
void CDlgPage::OnUpdateRemindersStart(CCmdUI* pCmdUI) { pCmdUI->Enable(!IsReminderServiceRunning()); }

void CDlgPage::OnUpdateRemindersRunning(CCmdUI* pCmdUI) { pCmdUI->Enable(IsReminderServiceRunning()); }

// --- commands for the main window -------------------------------------------

void CDlgPage::OnPassOn(UINT nID) {
  EndEditing();
  // Posted, not sent, so this handler has returned before the main window begins the command.
  // Without a user interface object the command is dropped.
  if (IAppContextUi* ui = m_context.GetUi()) ui->PostToMainFrame(WM_COMMAND, nID, 0);
}

void CDlgPage::OnImportExport(UINT nID) {
  // Stored before the command is posted, so the subject is in place when the main window receives
  // it.
  m_context.SetImportExportItem(GetImportExportSubject());
  OnPassOn(nID);
}

void CDlgPage::OnUpdateProviderOpen(CCmdUI* pCmdUI) { pCmdUI->Enable(m_context.GetProvider() != nullptr); }

void CDlgPage::OnUpdateImport(CCmdUI* pCmdUI) { pCmdUI->Enable(CanImport() && m_context.GetProvider() != nullptr); }

void CDlgPage::OnUpdateExport(CCmdUI* pCmdUI) {
  CTodoTree* tree = m_context.GetTodoTree();
  CPlaceItems* places = m_context.GetPlaces();
  // Both collections must exist, but a single task or a single place is enough to export.
  const BOOL loaded = tree != nullptr && places != nullptr && (tree->GetCount() > 0 || places->GetCount() > 0);
  pCmdUI->Enable(m_context.GetProvider() != nullptr && loaded);
}

// --- show switches -----------------------------------------------------------

void CDlgPage::ToggleShowSwitch(BOOL (CDatabaseConfig::*get)(), void (CDatabaseConfig::*set)(BOOL)) {
  EndEditing();
  // The caller names the switch by its getter and setter, so one routine can flip any BOOL setting
  // of the database configuration.
  CDatabaseConfig* config = m_context.GetDatabaseConfig();
  if (config == nullptr) return;
  (config->*set)(!(config->*get)());
  // The setting belongs to the database, not to this page, so the other windows are told as well.
  if (IAppContextUi* ui = m_context.GetUi()) ui->SendToDescendants(WM_SHOW_ICONS_CHANGED, 0, 0);
}

// --- the recurrence wizard from a row's icon --------------------------------------

HRESULT CDlgPage::RunRecurrenceWizard(CTodoItem* task) {
  // S_FALSE means that nothing was saved: no task, a cancelled wizard, tasks released meanwhile,
  // or no difference.
  if (task == nullptr) return S_FALSE;
  // The whole task as it was: the wizard and a failed save must not leave a
  // pattern in memory that the file does not have.
  std::unique_ptr<CTodoItem> before(task->CloneEx(FALSE, TRUE, TRUE));
  CRecurrencePattern pattern;
  pattern.LoadFromTodoItem(task);
  BOOL datesChanged = FALSE;
  const UINT notices = m_nTaskNotices;
  const INT_PTR answer = GetTaskDialogs().ShowRecurrenceWizard(task, &pattern, GetTopLevelParent(), &datesChanged);
  // Has to come before the test of the answer, because the cancel path writes into the task, which
  // may no longer exist.
  if (m_nTaskNotices != notices) return S_FALSE;  // the task may be gone, the wizard ended as cancelled
  if (answer != IDOK) {
    before->CopyToEx(task, FALSE, TRUE, TRUE);
    return S_FALSE;
  }
  // Confirming without a change takes no new version, writes nothing and adds no undo step.
  if (!pattern.IsDifferentFrom(task) && !datesChanged) return S_FALSE;
  pattern.SaveToTodoItem(task);
  const double lead = task->GetLeadTime();
  const DATE start = pattern.GetPatternStartDate();
  // The pattern's start date is the task's start, and the due date lies the lead time after it: a
  // start on day 100 with a lead of 2 gives due day 102, from which MoveTaskDates gets back to 100
  // for the start.
  MoveTaskDates(task, COleDateTime(start + lead), lead);
  m_context.SetOutlineViewFlag(OUTLINE_FLAG_DATE_VIEWS, TRUE);
  // Stays in force without a provider, so that case takes the failure path and the task is
  // restored.
  HRESULT hr = E_POINTER;
  if (CDataProvider* provider = m_context.GetProvider()) {
    LONGLONG version = 0;
    hr = provider->GetNextVersion(&version);
    if (SUCCEEDED(hr)) {
      // The version has to be in the task before the save; if none could be obtained, the save is
      // left out.
      task->SetVer(version);
      hr = provider->SaveTodoItem(task, TRUE);
    }
  }
  if (SUCCEEDED(hr)) {
    if (CUndoManager* undo = m_context.GetUndoManager()) {
      auto* action = new CUndoActionTodoItem(m_context.GetTodoTree(), before.get(), task);
      // A negative result means that the manager did not take the action, so it is deleted here;
      // otherwise the manager owns it.
      if (undo->AddAction(action) < 0) delete action;
    }
    if (CReminderItem* reminder = task->GetReminder())
      NotifyReminderServiceItemChange(REM_CHANGE_CHANGED, reminder->GetID(), task);
    // Other success codes become S_OK, so that S_FALSE keeps its meaning of nothing saved.
    hr = S_OK;
  } else {
    before->CopyToEx(task, FALSE, TRUE, TRUE);
  }
  CDataProvider* provider = m_context.GetProvider();
  // Held in a local object so that the text lasts through the CheckResult call; it is empty
  // without a provider.
  const CBstr error = provider != nullptr ? provider->GetLastErrorText() : CBstr();
  CheckResult(hr, error.Text(), nullptr);
  return hr;
}
