/*
 * Runs the quick entry dialog from opening to closing: it restores the saved values, reacts to the
 * fields and lays them out for the width at hand. The pickers, the parent list and the file field
 * hold the typed state themselves, and small getters turn it into one due value, a parent ID and a
 * path. The remembered file, parent and draft live in the shared settings object, which the
 * handlers update as the user works. Two flags, the open file dialog and the open calendar, tell
 * OnCancelMode whether the dialog is really being left. The data file is opened for a single read
 * of the parent list and closed again right after.
 */
#include "newmenu/DlgRapidEntry.h"

#include "model/DateUtils.h"
#include "model/PlaceItems.h"
#include "model/TodoItem.h"
#include "newmenu/AppHelper.h"
#include "newmenu/MyFileDialog.h"
#include "newmenu/RapidEntrySettings.h"
#include "platform/com/ComInit.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/gdi/ClientDC.h"
#include "platform/gui/gdi/DC.h"
#include "platform/gui/gdi/Painting.h"
#include "platform/gui/gdi/ScopedSelect.h"
#include "platform/shell/CommandBar.h"
#include "platform/shell/InputPanel.h"
#include "platform/shell/ShellDialog.h"
#include "platform/system/Path.h"
#include "resources/include/newmenu.rh"
#include "storage/CommonHelpers.h"
#include "storage/FileVersionInfo.h"
#include "ui/pages/DisplayHelpers.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// With a tick each 200 ms, OnTimer first repeats the request for the input panel after about 400
// ms and gives up after about one second.
constexpr UINT_PTR kSipTimer = 1;
constexpr UINT kSipTimerMs = 200;
// OLE dates count in days, so a minute is one 1440th of a day.
constexpr double kOneMinute = 1.0 / 1440.0;

// One counter for the whole library, as the input-panel timer counts.
int g_nSipTicks = 0;

// Stands for "no date": it empties a picker, and in m_dtRememberedDue it means that no due has
// been picked.
COleDateTime NullDate() {
  COleDateTime date;
  date.SetStatus(COleDateTime::null);
  return date;
}

// The width of a text in the control's font.
int TextWidth(CWnd& control, LPCTSTR text) {
  CClientDC dc(control.m_hWnd);
  // Without the control's font selected, the text would be measured in the device context's
  // default font. Being declared after dc, the selection is undone before the context is released.
  platform::gui::ScopedSelect font(dc.GetSafeHdc(), reinterpret_cast<HFONT>(control.SendMessage(WM_GETFONT, 0, 0)));
  SIZE extent{};
  ::GetTextExtentPoint32(dc.GetSafeHdc(), text, static_cast<int>(std::char_traits<TCHAR>::length(text)), &extent);
  return extent.cx;
}

// The status alone is not enough, because GetDueDateTime answers a date of valid status with the
// value 0 when no date is set. The lower bound turns that away, and also a bare time of day, which
// is below 1.
bool IsValidDate(const COleDateTime& date) {
  return date.GetStatus() == COleDateTime::valid && static_cast<DATE>(date) > 100.0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgRapidEntry, CScrollDialog)
  ON_WM_TIMER()
  ON_WM_CANCELMODE()
  ON_BN_CLICKED(IDC_RTE_ADD, &CDlgRapidEntry::OnAddTaskClicked)
  ON_BN_CLICKED(IDC_RTE_BROWSE, &CDlgRapidEntry::OnBrowse)
  ON_BN_CLICKED(IDC_RTE_PLACES, &CDlgRapidEntry::OnPlaces)
  ON_BN_CLICKED(IDC_RTE_REMINDER, &CDlgRapidEntry::OnReminderClicked)
  ON_NOTIFY(DTN_DATETIMECHANGE, IDC_RTE_DUE_DATE, &CDlgRapidEntry::OnDueDateChange)
  ON_NOTIFY(DTN_DATETIMECHANGE, IDC_RTE_DUE_TIME, &CDlgRapidEntry::OnDueTimeChange)
  ON_NOTIFY(DTN_DROPDOWN, IDC_RTE_DUE_DATE, &CDlgRapidEntry::OnDueDateDropdown)
  ON_NOTIFY(DTN_CLOSEUP, IDC_RTE_DUE_DATE, &CDlgRapidEntry::OnDueDateCloseup)
  ON_EN_CHANGE(IDC_RTE_CAPTION, &CDlgRapidEntry::OnChangeCaption)
  ON_EN_SETFOCUS(IDC_RTE_CAPTION, &CDlgRapidEntry::OnSetfocusEdtCaption)
  ON_CBN_DROPDOWN(IDC_RTE_PARENT, &CDlgRapidEntry::OnDropdownParent)
  ON_CBN_SELCHANGE(IDC_RTE_PARENT, &CDlgRapidEntry::OnSelchangeParent)
  ON_CBN_CLOSEUP(IDC_RTE_PARENT, &CDlgRapidEntry::OnCloseupParent)
END_MESSAGE_MAP()

CDlgRapidEntry::CDlgRapidEntry(CWnd* pParent) : CScrollDialog(IDD_RTE_DIALOG, pParent), m_dtRememberedDue(NullDate()) {}

// Repeats the cleanup of DestroyWindow for a dialog that ends without passing through it, so
// CloseDataFile and FreePlaces have to bear being called twice.
CDlgRapidEntry::~CDlgRapidEntry() {
  CDataProvider::ReleaseLock(m_hLock);
  m_hLock = nullptr;
  CloseDataFile();
  FreePlaces();
}

// LayOutChildren takes the handle of m_btnAdd as the sign that the controls are attached. A new
// control that the layout measures belongs above that line.
void CDlgRapidEntry::DoDataExchange(CDataExchange* pDX) {
  CScrollDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_RTE_FILE_LABEL, m_lblFile);
  DDX_Control(pDX, IDC_RTE_FILE, m_edtFile);
  DDX_Control(pDX, IDC_RTE_BROWSE, m_btnBrowse);
  DDX_Control(pDX, IDC_RTE_PARENT_LABEL, m_lblParent);
  DDX_Control(pDX, IDC_RTE_PARENT, m_cmbParent);
  DDX_Control(pDX, IDC_RTE_CAPTION_LABEL, m_lblCaption);
  DDX_Control(pDX, IDC_RTE_CAPTION, m_edtCaption);
  DDX_Control(pDX, IDC_RTE_DUE_LABEL, m_lblDue);
  DDX_Control(pDX, IDC_RTE_DUE_DATE, m_dtpDueDate);
  DDX_Control(pDX, IDC_RTE_DUE_TIME, m_dtpDueTime);
  DDX_Control(pDX, IDC_RTE_NOTES_LABEL, m_lblNotes);
  DDX_Control(pDX, IDC_RTE_NOTES, m_edtNotes);
  DDX_Control(pDX, IDC_RTE_GOAL_LABEL, m_lblGoal);
  DDX_Control(pDX, IDC_RTE_GOAL, m_cmbGoal);
  DDX_Control(pDX, IDC_RTE_REMINDER, m_chkReminder);
  DDX_Control(pDX, IDC_RTE_PLACES, m_btnPlaces);
  DDX_Control(pDX, IDC_RTE_ADD, m_btnAdd);
  DDX_Control(pDX, IDOK, m_btnClose);
}

// --- opening, leaving, remembering ---

BOOL CDlgRapidEntry::OnInitDialog() {
  // The base call attaches the control members through DoDataExchange, so nothing before it may
  // use them.
  CScrollDialog::OnInitDialog();
  // An empty menu bar, as the device's: it carries the input panel's button,
  // and the dialog fills the screen above it.
  SHMENUBARINFO bar{sizeof(SHMENUBARINFO), m_hWnd, SHCMBF_EMPTYBAR, 0, nullptr, 0, 0, nullptr, 0};
  if (SHCreateMenuBar(&bar)) m_hMenuBar = bar.hwndMB;
  SHINITDLGINFO full{SHIDIM_FLAGS, m_hWnd, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN};
  SHInitDialog(&full);
  m_cmbParent.SetNumeric(FALSE);
  m_cmbGoal.SetNumeric(FALSE);
  CString format = GetTimeFormatNoSeconds();
  if (!format.IsEmpty()) m_dtpDueTime.SetFormat(format);
  LoadFromSettings();
  // Setting a picker from code sends no change notification, so the enabled states are worked out
  // here, once the stored values are in the fields.
  UpdateControls();
  UpdateScrollRange();
  m_bReady = TRUE;

  const BOOL disableSip = GetRapidEntrySettings()->DisableSIP;
  m_edtCaption.SetFocus();
  ShowInputPanel(!disableSip);
  SHSipPreference(m_hWnd, disableSip ? SIP_DOWN : SIP_UP);
  // The request above may not bring the panel up at once; OnTimer looks whether it did and asks
  // again.
  if (!disableSip) SetTimer(kSipTimer, kSipTimerMs, nullptr);
  // FALSE keeps the focus on the caption; TRUE would let the dialog manager move it to the first
  // control.
  return FALSE;
}

// FillParentList(FALSE) puts in only the remembered parent and the inbox, so opening the dialog
// does not wait for the whole list of top-level tasks.
void CDlgRapidEntry::LoadFromSettings() {
  CRapidEntrySettings* settings = GetRapidEntrySettings();
  ShowDataFile(settings->LastUsedDataFile.Text());
  FillParentList(FALSE);
  m_edtCaption.SetWindowText(settings->TaskCaption.Text());
  m_edtNotes.SetWindowText(settings->Notes.Text());
  m_bInheritPlaces = settings->InheritPlaces;
  // A stored goal index that the list does not have falls back to the first entry.
  if (m_cmbGoal.SetCurSel(settings->Goal) == CB_ERR) m_cmbGoal.SetCurSel(0);
  settings->GetSelPlaceIDs(&m_selPlaces);
  m_dtpDueDate.SetTime(NullDate());
  m_dtpDueTime.SetTime(NullDate());
  const double due = settings->Due;
  if (settings->Due.GetStatus() == COleDateTime::valid && due > 100.0) {
    // The whole days go to the date picker and the fraction to the time picker: 45000.5 gives day
    // 45000 and 12:00. A due with no fraction leaves the time empty, so a due at exactly midnight
    // shows as a date without a time.
    m_dtpDueDate.SetTime(COleDateTime(std::floor(due)));
    if (due - std::floor(due) > 0) m_dtpDueTime.SetTime(COleDateTime(due - std::floor(due)));
  }
  m_chkReminder.SetCheck(settings->Reminder ? BST_CHECKED : BST_UNCHECKED);
}

// Keeps the draft for the next opening. The data file and the parent are not collected here,
// because OnBrowse and OnSelchangeParent put them into the settings at the moment they change.
void CDlgRapidEntry::SaveSettings() {
  CRapidEntrySettings* settings = GetRapidEntrySettings();
  CString caption, notes;
  m_edtCaption.GetWindowText(caption);
  m_edtNotes.GetWindowText(notes);
  settings->SetTaskCaption(SysAllocString(caption.GetString()));
  settings->SetNotes(SysAllocString(notes.GetString()));
  settings->SetInheritPlaces(m_bInheritPlaces);
  settings->SetSelPlaceIDs(&m_selPlaces);
  COleDateTime due = GetDueDateTime();
  // Without a date GetDueDateTime gives 0, which is stored as a null date and not as a day in
  // 1899.
  settings->SetDue(IsValidDate(due) ? due : NullDate());
  settings->SetGoal(m_cmbGoal.GetCurSel() >= 0 ? m_cmbGoal.GetCurSel() : 0);
  settings->SetReminder(m_chkReminder.GetCheck() == BST_CHECKED ? 1 : 0);
  settings->Save();
}

void CDlgRapidEntry::OnOK() {
  GetLog()->Write(u"CDlgRapidEntry::OnOK()");
  // A task that was stored is cleared first, so the settings receive empty fields. One that could
  // not be stored stays in the fields, and SaveSettings keeps it as the draft for the next
  // opening. That is why saving has to come before the second ClearInputs; the dialog ends in both
  // cases.
  if (m_edtCaption.GetWindowTextLength() > 0 && OnAddTaskButton() != 0) ClearInputs();
  SaveSettings();
  ClearInputs();
  EndDialog(IDOK);
}

void CDlgRapidEntry::OnCancelMode() {
  GetLog()->Enter(u"CDlgRapidEntry::OnCancelMode(), FileDlg: 0x%.8x",
                  static_cast<unsigned>(reinterpret_cast<UINT_PTR>(m_pFileDialog)));
  CScrollDialog::OnCancelMode();
  // The file dialog and the dropped calendar can cause this message too, and the entry must stay
  // open under them. In other cases the draft is saved and the dialog leaves. The handle is tested
  // because the base handler has run in between.
  if (GetSafeHwnd() != nullptr && m_pFileDialog == nullptr && !m_bCalendarOpen) {
    SaveSettings();
    ShowWindow(SW_HIDE);
    if (m_hMenuBar != nullptr) ::ShowWindow(m_hMenuBar, SW_HIDE);
    // Posted, so that the dialog ends after this handler has returned and not in the middle of it.
    PostMessage(WM_COMMAND, IDCANCEL, 0);
  }
  GetLog()->Leave(u"CDlgRapidEntry::OnCancelMode()");
}

BOOL CDlgRapidEntry::DestroyWindow() {
  CloseDataFile();
  FreePlaces();
  // The menu bar is a window of its own and may already be gone, hence the IsWindow test.
  if (m_hMenuBar != nullptr && ::IsWindow(m_hMenuBar)) ::DestroyWindow(m_hMenuBar);
  m_hMenuBar = nullptr;
  return CScrollDialog::DestroyWindow();
}

// --- the input panel ---

void CDlgRapidEntry::ShowInputPanel(BOOL show) { SipShowIM(show ? SIPF_ON : SIPF_OFF); }

// Tick 1 only counts; ticks 2 to 4 ask for the panel again; tick 5 asks a last time, resets the
// counter and stops the timer. A panel found up at any tick ends this early. When SipGetInfo
// fails, the tick is not counted and the timer runs on.
void CDlgRapidEntry::OnTimer(UINT_PTR nIDEvent) {
  GetLog()->Write(u"OnTimer(%i)", static_cast<int>(nIDEvent));
  if (nIDEvent == kSipTimer) {
    SIPINFO info{};
    info.cbSize = sizeof(info);
    const BOOL known = SipGetInfo(&info);
    if (known && (info.fdwFlags & SIPF_ON) != 0) {
      // The panel came up: the timer's work is done, and a panel that a
      // person puts down stays down.
      g_nSipTicks = 0;
      KillTimer(kSipTimer);
    } else if (known) {
      if (++g_nSipTicks >= 2) {
        if (g_nSipTicks == 5) {
          g_nSipTicks = 0;
          KillTimer(kSipTimer);
        }
        GetLog()->Write(u"OnTimer() - got it");
        ShowInputPanel(TRUE);
      }
    }
  }
  CScrollDialog::OnTimer(nIDEvent);
}

// Handlers that put the focus back on the caption, such as OnBrowse and OnCloseupParent, thereby
// bring the panel up again, unless the settings disable it.
void CDlgRapidEntry::OnSetfocusEdtCaption() {
  GetLog()->Write(u"OnSetfocusEdtCaption()");
  if (!GetRapidEntrySettings()->DisableSIP) ShowInputPanel(TRUE);
}

// --- fields ---

// The field shows the file in the host's form, with the caret at its end: a
// path too long for the field shows the file's name rather than the start of
// its folder. The program keeps the path in the platform's form.
void CDlgRapidEntry::ShowDataFile(LPCTSTR path) {
  const std::u16string shown = platform::ShownPath(path);
  m_edtFile.SetWindowText(shown.c_str());
  m_edtFile.SetSel(static_cast<int>(shown.size()), static_cast<int>(shown.size()));
}

// Undoes the conversion of ShowDataFile. The field is the only place in the dialog that holds the
// path, so its text has to survive the way there and back.
CString CDlgRapidEntry::GetDataFilePath() const {
  CString shown;
  m_edtFile.GetWindowText(shown);
  return CString(platform::PlatformPath(platform::HostPath(shown.GetString())).c_str());
}

// Answers -1 for no selection and for every ID below 1, which includes the inbox entry that
// FillParentList adds with -1.
LONG CDlgRapidEntry::GetSelectedParentID() const {
  const int selected = m_cmbParent.GetCurSel();
  const LONG id = selected >= 0 ? static_cast<LONG>(m_cmbParent.GetItemData(selected)) : -1;
  return id < 1 ? -1 : id;
}

// Without a date the answer is 0 with a valid status, so callers test it with IsValidDate and not
// by status.
COleDateTime CDlgRapidEntry::GetDueDateTime() const {
  COleDateTime date;
  if (!m_dtpDueDate.GetTime(date) || date.GetStatus() != COleDateTime::valid) return COleDateTime(0.0);
  double value = std::floor(static_cast<DATE>(date));
  COleDateTime time;
  if (m_dtpDueTime.GetTime(time) && time.GetStatus() == COleDateTime::valid) {
    const double t = static_cast<DATE>(time);
    // The time picker's value carries a day of its own, so only its fraction counts: day 45000
    // with a time value of 45010.25 gives 45000.25, which is 6:00 on day 45000.
    value += t - std::floor(t);
  }
  return COleDateTime(value);
}

void CDlgRapidEntry::SetDueDateTime(DATE value) {
  m_dtpDueDate.SetTime(COleDateTime(std::floor(value)));
  // A value without a time part leaves the time picker as it was.
  if (HasTimePart(value)) m_dtpDueTime.SetTime(COleDateTime(value - std::floor(value)));
  UpdateControls();
}

// Keeps two rules: a task can be added only with a caption, and a time exists only beside a date.
// Clearing the date therefore also clears the time. Code that sets the pickers itself has to call
// this afterwards.
void CDlgRapidEntry::UpdateControls() {
  m_btnAdd.EnableWindow(m_edtCaption.GetWindowTextLength() > 0);
  COleDateTime date;
  const BOOL hasDate = m_dtpDueDate.GetTime(date) && date.GetStatus() == COleDateTime::valid;
  if (!hasDate) m_dtpDueTime.SetTime(NullDate());
  m_dtpDueTime.EnableWindow(hasDate);
}

void CDlgRapidEntry::OnDueDateChange(NMHDR*, LRESULT* pResult) {
  // Only a valid due is remembered, so clearing the date keeps the last one; ClearInputs is what
  // forgets it.
  if (COleDateTime due = GetDueDateTime(); IsValidDate(due)) m_dtRememberedDue = due;
  UpdateControls();
  *pResult = 0;
}

// The due value is put together from both pickers, so a change of either is handled alike.
void CDlgRapidEntry::OnDueTimeChange(NMHDR* pNMHDR, LRESULT* pResult) { OnDueDateChange(pNMHDR, pResult); }

void CDlgRapidEntry::OnDueDateDropdown(NMHDR*, LRESULT* pResult) {
  // Holds OnCancelMode back while the calendar is down. The closeup handler must reset it, or the
  // dialog would no longer leave on that message.
  m_bCalendarOpen = TRUE;
  *pResult = 0;
}

void CDlgRapidEntry::OnDueDateCloseup(NMHDR*, LRESULT* pResult) {
  m_bCalendarOpen = FALSE;
  *pResult = 0;
}

void CDlgRapidEntry::OnChangeCaption() { UpdateControls(); }

void CDlgRapidEntry::OnReminderClicked() {
  if (m_chkReminder.GetCheck() == BST_CHECKED && m_dtRememberedDue.GetStatus() != COleDateTime::valid) {
    // Proposes ten minutes from now. Date and time are set together because the sum can pass
    // midnight: at 23:55 it gives 0:05 on the next day.
    SetDueDateTime(static_cast<DATE>(COleDateTime::GetCurrentTime()) + 10 * kOneMinute);
  }
}

// The file, the parent and m_bInheritPlaces stay as they are, so that the next task goes to the
// same place.
void CDlgRapidEntry::ClearInputs() {
  m_edtCaption.SetWindowText(u"");
  m_edtNotes.SetWindowText(u"");
  m_cmbGoal.SetCurSel(0);
  m_selPlaces.RemoveAll();
  m_dtpDueDate.SetTime(NullDate());
  m_dtpDueTime.SetTime(NullDate());
  m_chkReminder.SetCheck(BST_UNCHECKED);
  m_dtRememberedDue = NullDate();
  UpdateControls();
}

// --- the parent list ---

void CDlgRapidEntry::FillParentList(BOOL bFull) {
  // The short fill reads at most one task from the file; the full one, used when the list drops
  // down, takes all top-level tasks. Each entry carries its task ID as item data, and both ways
  // end by selecting the remembered parent or else the inbox.
  m_cmbParent.ResetContent();
  const LONG remembered = GetRapidEntrySettings()->ParentTaskID;
  int inbox = -1;
  auto add = [&](const CString& caption, LONG id) {
    const int index = m_cmbParent.AddString(caption);
    m_cmbParent.SetItemData(index, static_cast<DWORD_PTR>(id));
    // A task captioned "<Inbox>" in any case serves as the inbox with its real ID, and then no
    // second entry is added below.
    if (caption.CompareNoCase(kInbox) == 0) inbox = index;
    return index;
  };
  if (!bFull && remembered > 0) {
    if (CDataProvider* store = OpenDataFile(TRUE)) {
      CTodoItem item;
      // A remembered parent that can no longer be read is left out, and the selection falls to the
      // inbox.
      if (store->GetTodoItem(remembered, &item, FALSE, FALSE, FALSE, FALSE) == S_OK) {
        m_cmbParent.SetCurSel(add(item.GetCaption(), remembered));
      }
    }
    CloseDataFile();
  } else if (bFull) {
    if (CTodoItemList* items = GetRootItems()) {
      for (CTodoItem* item : *items) {
        const int index = add(item->GetCaption(), item->GetID());
        if (item->GetID() == remembered) m_cmbParent.SetCurSel(index);
        // The list and its items belong to the caller here; the combo box has its own copy of the
        // caption and the ID, so each item can go at once.
        delete item;
      }
      delete items;
    }
  }
  // No entry so far is the inbox, so one is added with -1, which stands for no known task ID.
  // After a short fill this only means that the remembered parent was not the inbox.
  if (inbox < 0) inbox = add(kInbox, -1);
  if (m_cmbParent.GetCurSel() < 0) m_cmbParent.SetCurSel(inbox);
  if (m_cmbParent.GetCurSel() < 0) {
    for (int i = 0; i < m_cmbParent.GetCount(); ++i) {
      CString text;
      m_cmbParent.GetLBText(i, text);
      // Seven is the length of "<Inbox>", so an entry that merely begins with it is accepted too.
      if (text.Left(7) == kInbox) {
        m_cmbParent.SetCurSel(i);
        break;
      }
    }
  }
}

void CDlgRapidEntry::OnDropdownParent() {
  // While the flag is set, a second drop-down starts no fill of its own and OnSelchangeParent does
  // not store a selection from a half-filled list.
  if (m_bFillingParents) return;
  m_bFillingParents = TRUE;
  try {
    FillParentList(TRUE);
  } catch (...) {
    // Without this reset an exception would leave the list unable to fill again and selections
    // unsaved.
    m_bFillingParents = FALSE;
    throw;
  }
  m_bFillingParents = FALSE;
}

void CDlgRapidEntry::OnSelchangeParent() {
  if (m_bFillingParents) return;
  GetRapidEntrySettings()->SetParentTaskID(GetSelectedParentID());
}

void CDlgRapidEntry::OnCloseupParent() { m_edtCaption.SetFocus(); }

// --- choosing the file ---

void CDlgRapidEntry::OnBrowse() {
  CMyFileDialog dialog(TRUE, u".vbd", nullptr, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST,
                       u"Quendrix Datafiles|*.vbd;*.vbdx||", this);
  // Set for as long as the file dialog runs, so that OnCancelMode does not close the entry beneath
  // it. It points to a local object and must be null again before this method returns.
  m_pFileDialog = &dialog;
  if (dialog.DoModal() == IDOK) {
    CString path = dialog.GetPathName();
    if (path.CompareNoCase(GetDataFilePath()) != 0) {
      // Task and context IDs mean something only within their own file, so the parent, the chosen
      // contexts and the loaded context list are dropped before the new path is shown. With the
      // parent at -1, the fill below adds just the inbox and does not open the new file. Choosing
      // the same file again changes nothing.
      GetRapidEntrySettings()->SetParentTaskID(-1);
      m_selPlaces.RemoveAll();
      FreePlaces();
      CloseDataFile();
      ShowDataFile(path);
      GetRapidEntrySettings()->SetLastUsedDataFile(path);
      FillParentList(FALSE);
    }
  }
  m_pFileDialog = nullptr;
  m_edtCaption.SetFocus();
}

// --- contexts ---

void CDlgRapidEntry::OnPlaces() {
  if (m_pPnlPlaces != nullptr) return;
  CPlaceItems* places = GetPlaces();
  // The panel gets pointers to the dialog's own selection and inherit flag, so both must outlive
  // it.
  auto* panel = new CPnlPlaces(this, this, &m_selPlaces, &m_bInheritPlaces, places);
  if (!panel->Create(IDD_RTE_PLACES, this)) {
    delete panel;
    return;
  }
  m_pPnlPlaces = panel;
  ShowOwnControls(FALSE);
  SetCover(panel->m_hWnd);
}

void CDlgRapidEntry::OnPlacesPanelClosed(CPnlPlaces* panel) {
  // A report from a panel that is not the current one is ignored.
  if (m_pPnlPlaces != panel) return;
  m_pPnlPlaces = nullptr;
  if (GetSafeHwnd() == nullptr || panel->GetSafeHwnd() == nullptr) {
    m_hCover = nullptr;  // gone with the dialog
    return;
  }
  ShowOwnControls(TRUE);
  m_btnPlaces.SetFocus();  // and the dialog scrolls back to it
  SetCover(nullptr);
}

// Lists every control that DoDataExchange attaches. A new control has to be added here too, or it
// stays visible while the context panel covers the dialog.
void CDlgRapidEntry::ShowOwnControls(BOOL show) {
  for (CWnd* control : std::initializer_list<CWnd*>{
           &m_lblFile, &m_edtFile, &m_btnBrowse, &m_lblParent, &m_cmbParent, &m_lblCaption, &m_edtCaption, &m_lblDue,
           &m_dtpDueDate, &m_dtpDueTime, &m_lblNotes, &m_edtNotes, &m_lblGoal, &m_cmbGoal, &m_chkReminder,
           &m_btnPlaces, &m_btnAdd, &m_btnClose}) {
    control->ShowWindow(show ? SW_SHOW : SW_HIDE);
  }
}

// --- layout ---

// Laid out for the width beside the scroll bar, which shows while the
// controls do not fit above the input panel.
void CDlgRapidEntry::LayOutChildren(int cx) {
  // A size change can arrive before the controls are attached.
  if (m_btnAdd.GetSafeHwnd() == nullptr) return;
  auto rect = [](CWnd& control) {
    CRect r;
    control.GetWindowRect(&r);
    return r;
  };
  // The children move as the dialog scrolls.
  const int top = -::GetScrollPos(m_hWnd, SB_VERT);
  // The positions below are worked out as if unscrolled: with the dialog scrolled by 40, a control
  // at y 5 is placed at -35.
  auto move = [top](CWnd& control, int x, int y, int w, int h) { control.MoveWindow(x, y + top, w, h); };
  const int hFile = rect(m_lblFile).Height();
  const int hParent = rect(m_lblParent).Height();
  const int hCaption = rect(m_lblCaption).Height();
  // The labels line up with their fields' rows; the widest one sets the column.
  int width = 0;
  for (CWnd* label : {static_cast<CWnd*>(&m_lblFile), static_cast<CWnd*>(&m_lblParent),
                      static_cast<CWnd*>(&m_lblCaption), static_cast<CWnd*>(&m_lblDue)}) {
    width = std::max(width, static_cast<int>(rect(*label).Width()));
  }
  // W is the label column with its left margin and F the field width. With the widest label at 60
  // and cx at 240, W is 65 and F 165, so the fields run from 70 to 235 and leave 5 at the right.
  // The labels later get the width W - 5, which is the widest one's again, so repeated layouts do
  // not shift the column.
  const int W = width + 5;
  const int F = cx - W - 10;
  const CRect browse = rect(m_btnBrowse);
  const int hEdit = rect(m_edtFile).Height();
  move(m_btnBrowse, cx - browse.Width() - 5, 5, browse.Width(), browse.Height());
  move(m_edtFile, W + 5, 5, F - browse.Width() - 1, hEdit);
  const int yParent = hEdit + 10;
  const int hCombo = rect(m_cmbParent).Height();
  move(m_cmbParent, W + 5, yParent, F, hCombo);
  const int yCaption = yParent + hCombo + 5;
  move(m_edtCaption, W + 5, yCaption, F, rect(m_edtCaption).Height());
  const int yDue = yCaption + rect(m_edtCaption).Height() + 5;
  const int hPicker = rect(m_dtpDueDate).Height();
  // The date and the time share the row where a whole date and the widest
  // time ("12:59 PM") fit in it; on a narrow screen the time goes on a row of
  // its own below.
  const int dateNeeds = TextWidth(m_dtpDueDate, u"12/31/2000") + 2 * hPicker + 4;
  SIZE timeNeeds{};
  m_dtpDueTime.GetIdealSize(&timeNeeds);
  int yTime = yDue;
  if (dateNeeds + 2 + timeNeeds.cx <= F) {
    // The time keeps its ideal width and the date takes the rest: with F at 200 and a time of 70,
    // the date gets 128.
    const int dateWidth = F - 2 - timeNeeds.cx;
    move(m_dtpDueDate, W + 5, yDue, dateWidth, hPicker);
    move(m_dtpDueTime, W + 5 + dateWidth + 2, yDue, timeNeeds.cx, hPicker);
  } else {
    yTime = yDue + hPicker + 5;
    move(m_dtpDueDate, W + 5, yDue, F, hPicker);
    move(m_dtpDueTime, W + 5, yTime, std::min<int>(F, timeNeeds.cx), hPicker);
  }
  // Each label sits on its field's row.
  move(m_lblFile, 5, 5 + (hEdit - hFile) / 2, W - 5, hFile);
  move(m_lblParent, 5, yParent + (hCombo - hParent) / 2, W - 5, hParent);
  move(m_lblCaption, 5, yCaption + (rect(m_edtCaption).Height() - hCaption) / 2, W - 5, hCaption);
  move(m_lblDue, 5, yDue + (hPicker - rect(m_lblDue).Height()) / 2, W - 5, rect(m_lblDue).Height());
  // yTime equals yDue when both pickers share a row, so the notes follow correctly in either
  // arrangement.
  const int yNotes = yTime + hPicker + 5;
  move(m_lblNotes, 5, yNotes, W - 5, rect(m_lblNotes).Height());
  const int hNotes = rect(m_edtNotes).Height();
  move(m_edtNotes, W + 5, yNotes, F, hNotes);
  const int yGoal = yNotes + hNotes + 5;
  const CRect goal = rect(m_cmbGoal);
  move(m_lblGoal, 5, yGoal + (goal.Height() - rect(m_lblGoal).Height()) / 2, W - 5, rect(m_lblGoal).Height());
  // The reminder box follows the goal list and ends at the dialog's edge. The
  // list gives it the room its text needs, down to the width that shows the
  // list's longest entry; where even that is too little (beside the scroll
  // bar on the narrow screen), the box goes on a row of its own below.
  if (m_nGoalWidth == 0) m_nGoalWidth = goal.Width();
  int goalNeeds = 0;
  for (int i = 0; i < m_cmbGoal.GetCount(); ++i) {
    CString entry;
    m_cmbGoal.GetLBText(i, entry);
    goalNeeds = std::max(goalNeeds, GetDropListWidthFor(m_cmbGoal, entry));
  }
  SIZE reminderNeeds{};
  m_chkReminder.SendMessage(BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&reminderNeeds));
  // With F at 165, 155 remains after the gap of 10. If the reminder needs 80, the list needs 60
  // and its template width is 100, the list gets 75 and both fit. If the reminder needs 110, the
  // list stops at 60, the 95 left are too few and the box moves down. The inner min keeps the
  // lower bound from exceeding the upper, which std::clamp requires. The template width is kept in
  // m_nGoalWidth because the list's current width may come from an earlier, narrower layout.
  const int besideGoal = F - 10;
  const int goalWidth =
      std::clamp(besideGoal - static_cast<int>(reminderNeeds.cx), std::min(goalNeeds, m_nGoalWidth), m_nGoalWidth);
  move(m_cmbGoal, W + 5, yGoal, goalWidth, goal.Height());
  const CRect reminder = rect(m_chkReminder);
  int yButtons = yGoal + goal.Height() + 5;
  if (besideGoal - goalWidth >= reminderNeeds.cx) {
    const int xReminder = W + 5 + goalWidth + 10;
    move(m_chkReminder, xReminder, yGoal + (goal.Height() - reminder.Height()) / 2, cx - xReminder - 5,
         reminder.Height());
  } else {
    move(m_chkReminder, W + 5, yButtons, F, reminder.Height());
    yButtons += reminder.Height() + 5;
  }
  const CRect button = rect(m_btnPlaces);
  // Three buttons share the width when their own does not fit.
  const int bw = std::min(static_cast<int>(button.Width()), (cx - 20) / 3), bh = button.Height();
  // The buttons are placed from the right edge. With cx at 240 each may be (240 - 20) / 3 = 73
  // wide, the 20 being four gaps of 5; they then start at 6, 84 and 162, and the last ends at 235.
  move(m_btnPlaces, cx - 3 * (bw + 5), yButtons, bw, bh);
  move(m_btnAdd, cx - 2 * (bw + 5), yButtons, bw, bh);
  move(m_btnClose, cx - bw - 5, yButtons, bw, bh);
}
