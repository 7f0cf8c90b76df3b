/*
 * Lets the user edit how one reminder alerts and writes the result back in a single pass.
 * OnInitDialog attaches and fills the controls from the reminder; after that the controls hold the
 * pending state, and UpdateControls greys those whose governing check box is off. OnOK reads them
 * back, refuses a missing repeat interval first, then writes just the values that differ and sets
 * m_bChanged. The sound list and m_soundPaths are filled together, and the item data of a list row
 * is its index into that vector. OnSize lays the rows out by hand and can run only once the
 * controls are attached.
 */
#include "ui/dialogs/DlgAlertOptions.h"

#include "app/AppContext.h"
#include "model/DateUtils.h"
#include "model/ReminderItem.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/Window.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/gui/gdi/Gdi.h"
#include "platform/gui/gdi/Images.h"
#include "platform/shell/InputPanel.h"
#include "platform/system/FileFind.h"
#include "platform/system/SpecialFolders.h"
#include "resources/include/recurrence_dialogs.rh"
#include "resources/include/task_panels.rh"
#include "storage/CommonHelpers.h"
#include "ui/dialogs/DialogLayout.h"
#include "ui/dialogs/RecurrenceControls.h"

#include <cmath>

namespace {

constexpr int kDropDownWidth = 200;
// Intervals are held in days, so one second is 1/86400, about 0.0000116. OnOK uses it as the
// tolerance when comparing intervals.
constexpr double kOneSecond = 1.0 / 86400.0;

// The folder whose wave files are offered, with its closing backslash.
CString SoundFolder() {
  TCHAR folder[MAX_PATH] = {};
  if (!::SHGetSpecialFolderPath(nullptr, folder, CSIDL_WINDOWS, FALSE)) return CString(u"\\Windows\\");
  CString path(folder);
  // Callers append a file name directly, so the closing backslash must be there; an empty path
  // gets one too.
  if (path.IsEmpty() || path[path.GetLength() - 1] != u'\\') path += u"\\";
  return path;
}

}  // namespace

// The check boxes and the sound list share one handler, as UpdateControls works out the enabled
// state afresh from all of them.
BEGIN_MESSAGE_MAP(CDlgAlertOptions, CMyDialog)
  ON_WM_SIZE()
  ON_WM_CTLCOLOR()
  ON_WM_DRAWITEM()
  ON_BN_CLICKED(IDC_ALERT_PLAY_SOUND, &CDlgAlertOptions::OnChoiceChanged)
  ON_BN_CLICKED(IDC_ALERT_VIBRATE, &CDlgAlertOptions::OnChoiceChanged)
  ON_BN_CLICKED(IDC_ALERT_REPEAT, &CDlgAlertOptions::OnChoiceChanged)
  ON_BN_CLICKED(IDC_ALERT_STOP, &CDlgAlertOptions::OnChoiceChanged)
  ON_CBN_SELCHANGE(IDC_ALERT_SOUND, &CDlgAlertOptions::OnChoiceChanged)
  ON_BN_CLICKED(IDC_ALERT_PLAY, &CDlgAlertOptions::OnPlay)
  ON_CBN_SETFOCUS(IDC_ALERT_INTERVAL, &CDlgAlertOptions::OnIntervalSetFocus)
  ON_CBN_KILLFOCUS(IDC_ALERT_INTERVAL, &CDlgAlertOptions::OnIntervalKillFocus)
  ON_COMMAND(ID_CANCEL_CHANGES, &CDlgAlertOptions::OnCancelChanges)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgAlertOptions::CDlgAlertOptions(CReminderItem* reminder, CWnd* pParent)
    : CMyDialog(IDD_ALERT_OPTIONS, pParent), m_pReminder(reminder) {
  m_hPlayIcon = static_cast<HICON>(::LoadImage(nullptr, MAKEINTRESOURCE(IDI_PLAY_SOUND), IMAGE_ICON, 0, 0, 0));
}

CDlgAlertOptions::~CDlgAlertOptions() {
  // The icon was loaded without LR_SHARED, so this object owns it and must destroy it.
  if (m_hPlayIcon != nullptr) ::DestroyIcon(m_hPlayIcon);
}

// Only attaches the controls; no values travel through here. OnInitDialog fills them and OnOK
// reads them.
void CDlgAlertOptions::DoDataExchange(CDataExchange* pDX) {
  CMyDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_ALERT_HEADING, m_heading);
  DDX_Control(pDX, IDC_ALERT_PLAY_SOUND, m_playSound);
  DDX_Control(pDX, IDC_ALERT_SOUND, m_sound);
  DDX_Control(pDX, IDC_ALERT_PLAY, m_play);
  DDX_Control(pDX, IDC_ALERT_VIBRATE, m_vibrate);
  DDX_Control(pDX, IDC_ALERT_REPEAT, m_repeat);
  DDX_Control(pDX, IDC_ALERT_INTERVAL, m_interval);
  DDX_Control(pDX, IDC_ALERT_STOP, m_stop);
  DDX_Control(pDX, IDC_ALERT_COUNT, m_count);
  DDX_Control(pDX, IDC_ALERT_SPIN, m_spin);
}

// The bold variant is derived from the dialog's own font, which arrives before OnInitDialog hands
// the variant to the heading and the repeat box.
void CDlgAlertOptions::OnSetFont(CFont* pFont) {
  CMyDialog::OnSetFont(pFont);
  dialog_layout::CreateFontVariant(m_boldFont, pFont, FW_BOLD, FALSE);
}

BOOL CDlgAlertOptions::OnInitDialog() {
  CMyDialog::OnInitDialog();
  // Paired with Release in OnDestroy, so the hold ends however the dialog is closed.
  m_inPlaceEdit.Hold();
  m_commandBar.Create(this, IDR_ALERT_OPTIONS_BAR, IDR_ALERT_OPTIONS_BAR_VGA, {IDS_CANCEL_THE_CHANGES});
  if (m_boldFont.GetSafeHandle() != nullptr) {
    dialog_layout::SetControlFont(m_heading, m_boldFont);
    dialog_layout::SetControlFont(m_repeat, m_boldFont);
  }
  m_sound.SetNumeric(FALSE);
  m_interval.SetNumeric(FALSE);
  FillSounds();
  m_spin.SetBuddy(&m_count);
  m_spin.SetRange32(1, kMaxAlertCount);
  // The count can't be typed, so it changes through the spin and stays within 1 to kMaxAlertCount.
  m_count.SetReadOnly(TRUE);
  // With no reminder the controls keep their initial state, and OnOK later closes without writing.
  if (m_pReminder != nullptr) {
    const DWORD action = m_pReminder->GetAlertAction();
    m_playSound.SetCheck((action & kAlertSound) ? BST_CHECKED : BST_UNCHECKED);
    m_vibrate.SetCheck((action & kAlertVibrate) ? BST_CHECKED : BST_UNCHECKED);
    m_repeat.SetCheck(m_pReminder->GetIsAutoAlertEnabled() ? BST_CHECKED : BST_UNCHECKED);
    m_stop.SetCheck(m_pReminder->GetLimitAutoAlertCount() ? BST_CHECKED : BST_UNCHECKED);
    ShowInterval(m_pReminder->GetAutoAlertDelta());
    const LONG count = m_pReminder->GetMaxAutoAlertCount();
    // Brings a stored count into the spin's range: 0 shows as 1, and 1200 shows as 999. If
    // repeating is on, OK then stores the shown number.
    m_spin.SetPos32(count < 1 ? 1 : count > kMaxAlertCount ? kMaxAlertCount : static_cast<int>(count));
  }
  RECT client{};
  GetClientRect(&client);
  // Sizes that arrived before the controls were attached were skipped by OnSize, so the first
  // layout is done here.
  OnSize(SIZE_RESTORED, client.right, client.bottom);
  UpdateControls();
  return TRUE;
}

// Lists each wave file by its name without the extension and selects the reminder's current one.
// If the folder has none, the list stays empty and UpdateControls keeps the play button disabled.
void CDlgAlertOptions::FillSounds() {
  const CString folder = SoundFolder();
  const CString current = m_pReminder != nullptr ? m_pReminder->GetPPCAudioFile() : CString();
  WIN32_FIND_DATA found{};
  HANDLE find = ::FindFirstFile(folder + u"*.wav", &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      CString name(found.cFileName);
      // Cuts the four characters of ".wav": "ding.wav" becomes "ding", while a bare ".wav" would
      // leave nothing and is skipped. In this do-while loop, continue still evaluates
      // FindNextFile, so the search moves on.
      if (name.GetLength() <= 4) continue;
      const int index = m_sound.AddString(name.Left(name.GetLength() - 4));
      // A name the list refused must not add a path either.
      if (index < 0) continue;
      m_soundPaths.push_back(folder + name);
      // The vector index is kept with the row because a row's position may shift as names are
      // added, while its item data stays with it.
      m_sound.SetItemData(index, m_soundPaths.size() - 1);
      if (!current.IsEmpty() && current.CompareNoCase(m_soundPaths.back()) == 0) m_sound.SetCurSel(index);
    } while (::FindNextFile(find, &found));
    ::FindClose(find);
  }
  m_sound.SetDroppedWidth(kDropDownWidth);
  CString text;
  m_sound.GetWindowText(text);
  // Falls back to the first sound when the reminder's file is not in the list. On an empty list
  // this selects nothing and GetCurSel stays negative.
  if (m_sound.GetCurSel() < 0 || text.IsEmpty()) m_sound.SetCurSel(0);
}

void CDlgAlertOptions::OnChoiceChanged() { UpdateControls(); }

// Derives every enabled state from the check boxes, so it can be called at any time. The count
// needs both Repeat and Stop: with Repeat off, a checked Stop keeps its mark but is greyed
// together with the count.
void CDlgAlertOptions::UpdateControls() {
  const BOOL sound = m_playSound.GetCheck() == BST_CHECKED;
  const BOOL repeat = m_repeat.GetCheck() == BST_CHECKED;
  const BOOL stop = m_stop.GetCheck() == BST_CHECKED;
  m_sound.EnableWindow(sound);
  m_play.EnableWindow(sound && m_sound.GetCurSel() >= 0);
  for (int id : {IDC_ALERT_REPEAT_LABEL, IDC_ALERT_INTERVAL, IDC_ALERT_STOP})
    ::EnableWindow(::GetDlgItem(m_hWnd, id), repeat);
  for (int id : {IDC_ALERT_COUNT, IDC_ALERT_SPIN, IDC_ALERT_COUNT_LABEL})
    ::EnableWindow(::GetDlgItem(m_hWnd, id), repeat && stop);
}

// Text that is no valid span gives 0.0, which OnOK refuses when repeating is on. A span of 90
// minutes gives 0.0625.
double CDlgAlertOptions::ReadInterval() const {
  CString text;
  m_interval.GetWindowText(text);
  const COleDateTimeSpan span = ParseDuration(text);
  return span.GetStatus() == COleDateTimeSpan::valid ? span.GetTotalDays() : 0.0;
}

// The text of the combo box is the one place the pending interval is kept; ReadInterval parses
// back what is written here.
void CDlgAlertOptions::ShowInterval(double days) {
  m_interval.SetWindowText(FormatDuration(days, TRUE, TRUE, FALSE, FALSE, 0));
}

void CDlgAlertOptions::OnIntervalSetFocus() {
  SipShowIM(GetAppContext().GetSettings().m_bDisableSIP ? SIPF_OFF : SIPF_ON);
}

void CDlgAlertOptions::OnIntervalKillFocus() {
  // Rewrites what was typed in the standard form, so the user sees how it was understood. Text
  // that can't be parsed is replaced by the form of zero days.
  ShowInterval(ReadInterval());
  SipShowIM(SIPF_OFF);
}

void CDlgAlertOptions::OnPlay() {
  const int index = m_sound.GetCurSel();
  if (index < 0) return;
  const size_t at = static_cast<size_t>(m_sound.GetItemData(index));
  // A failed GetItemData returns -1, which becomes a huge size_t; the bounds test catches that
  // too.
  if (at >= m_soundPaths.size()) return;
  // SND_ASYNC returns at once, so the dialog stays usable while the sound plays. SND_NOWAIT makes
  // the call fail rather than wait for a busy driver.
  if (!::PlaySound(m_soundPaths[at], nullptr, SND_FILENAME | SND_ASYNC | SND_NOWAIT))
    CheckResultById(HRESULT_FROM_WIN32(::GetLastError()), IDS_CANNOT_PLAY_SOUND, 0);
}

void CDlgAlertOptions::OnOK() {
  // OK can arrive while the interval, or the edit inside it, still has the focus. The message sent
  // by hand makes the combo box act as if it had lost the focus before its text is read.
  if (::GetFocus() == m_interval.GetSafeHwnd() || ::GetParent(::GetFocus()) == m_interval.GetSafeHwnd())
    m_interval.SendMessage(WM_KILLFOCUS);
  if (m_pReminder == nullptr) {
    EndDialog(IDOK);
    return;
  }
  const BOOL repeat = m_repeat.GetCheck() == BST_CHECKED;
  // Everything is checked before anything is written, so that a refused OK
  // followed by Cancel leaves the reminder as it was.
  const double interval = ReadInterval();
  // The interval matters only when repeating is on; otherwise any text passes. Returning without
  // EndDialog keeps the dialog open for a correction.
  if (repeat && interval <= 0.0) {
    CString text;
    text.LoadString(IDS_INVALID_REPEAT_INTERVAL);
    ::MessageBox(m_hWnd, text, kProductName, MB_OK | MB_ICONSTOP);
    return;
  }
  // Clears just the two bits edited here and keeps the rest. A stored 0x30001 with only Vibrate
  // checked becomes 0x1, then 0x20001.
  DWORD action = m_pReminder->GetAlertAction() & ~(kAlertSound | kAlertVibrate);
  if (m_playSound.GetCheck() == BST_CHECKED) action |= kAlertSound;
  if (m_vibrate.GetCheck() == BST_CHECKED) action |= kAlertVibrate;
  if (action != m_pReminder->GetAlertAction()) {
    m_pReminder->SetAlertAction(action);
    m_bChanged = TRUE;
  }
  const int index = m_sound.GetCurSel();
  // The file is written only while sound is on, so switching sound off keeps the reminder's
  // earlier choice.
  if ((action & kAlertSound) && index >= 0) {
    const size_t at = static_cast<size_t>(m_sound.GetItemData(index));
    if (at < m_soundPaths.size() && m_soundPaths[at].CompareNoCase(m_pReminder->GetPPCAudioFile()) != 0) {
      m_pReminder->SetPPCAudioFile(m_soundPaths[at]);
      m_bChanged = TRUE;
    }
  }
  // The getter's value is reduced to TRUE or FALSE first, as another non-zero value would look
  // like a change. Each change to the repeat settings also sets the auto alert index back to 0.
  if (repeat != (m_pReminder->GetIsAutoAlertEnabled() ? TRUE : FALSE)) {
    m_pReminder->SetIsAutoAlertEnabled(repeat);
    m_pReminder->SetAutoAlertIndex(0);
    m_bChanged = TRUE;
  }
  // With repeating off, the limit, count and interval keep their stored values for the next time
  // it is switched on.
  if (repeat) {
    const BOOL limit = m_stop.GetCheck() == BST_CHECKED;
    if (limit != (m_pReminder->GetLimitAutoAlertCount() ? TRUE : FALSE)) {
      m_pReminder->SetLimitAutoAlertCount(limit);
      m_pReminder->SetAutoAlertIndex(0);
      m_bChanged = TRUE;
    }
    const LONG count = m_spin.GetPos32();
    if (count != m_pReminder->GetMaxAutoAlertCount()) {
      m_pReminder->SetMaxAutoAlertCount(count);
      m_pReminder->SetAutoAlertIndex(0);
      m_bChanged = TRUE;
    }
    // The interval has been through text and back, so tiny differences are no edit. Five minutes
    // is about 0.0034722 days; a stored value less than a second away from it is left alone.
    if (std::fabs(interval - m_pReminder->GetAutoAlertDelta()) > kOneSecond) {
      m_pReminder->SetAutoAlertDelta(interval);
      m_pReminder->SetAutoAlertIndex(0);
      m_bChanged = TRUE;
    }
  }
  EndDialog(IDOK);
}

void CDlgAlertOptions::OnCancelChanges() { EndDialog(IDCANCEL); }

// Paints the owner-drawn play button; any other control goes to the base class.
void CDlgAlertOptions::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct) {
  if (nIDCtl != IDC_ALERT_PLAY || lpDrawItemStruct == nullptr) {
    CMyDialog::OnDrawItem(nIDCtl, lpDrawItemStruct);
    return;
  }
  const DRAWITEMSTRUCT& item = *lpDrawItemStruct;
  RECT rc = item.rcItem;
  const BOOL pressed = (item.itemState & ODS_SELECTED) != 0;
  ::DrawFrameControl(item.hDC, &rc, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
  const int size = IsVGAScreen() ? 32 : 16;
  if (m_hPlayIcon != nullptr) ::DrawIconEx(item.hDC, rc.left + 2, rc.top + 2, m_hPlayIcon, size, size, 0, nullptr, DI_NORMAL);
  // Inverting comes last so that it covers the frame and the icon alike.
  if (pressed) ::InvertRect(item.hDC, &rc);
}

void CDlgAlertOptions::OnSize(UINT nType, int cx, int cy) {
  CMyDialog::OnSize(nType, cx, cy);
  // WM_SIZE can come before DoDataExchange has attached the controls, when there is nothing to
  // place yet.
  if (m_sound.GetSafeHwnd() == nullptr) return;
  m_commandBar.Place();
  for (int id : {IDC_ALERT_HEADING, IDC_ALERT_PLAY_SOUND, IDC_ALERT_VIBRATE, IDC_ALERT_REPEAT})
    dialog_layout::StretchRow(*this, id, 5, cx - 10);
  // The play button is square at the right edge, the sound list before it.
  const RECT sound = dialog_layout::ChildRect(*this, IDC_ALERT_SOUND);
  // A list 20 high gives a button of 24. With cx 240 the button starts at 211 and the list ends at
  // 208, leaving a gap of 3.
  const int side = sound.bottom - sound.top + 4;
  const RECT play = dialog_layout::ChildRect(*this, IDC_ALERT_PLAY);
  m_play.SetWindowPos(nullptr, cx - 5 - side, play.top, side, side, SWP_NOZORDER | SWP_NOACTIVATE);
  dialog_layout::StretchRow(*this, IDC_ALERT_SOUND, sound.left, cx - 5 - side - 3 - sound.left);
  // The interval fills its row; the count, spin and label sit at the right.
  const RECT interval = dialog_layout::ChildRect(*this, IDC_ALERT_INTERVAL);
  dialog_layout::StretchRow(*this, IDC_ALERT_INTERVAL, interval.left, cx - 5 - interval.left);
  const RECT label = dialog_layout::ChildRect(*this, IDC_ALERT_COUNT_LABEL);
  const RECT spin = dialog_layout::ChildRect(*this, IDC_ALERT_SPIN);
  const RECT count = dialog_layout::ChildRect(*this, IDC_ALERT_COUNT);
  // Works leftwards from the right edge, using only the widths of the controls, so repeated sizing
  // doesn't drift. With cx 240 and widths of 40, 12 and 30, the label starts at 195, the spin at
  // 180 and the count at 150; the Stop box then runs from 10 to 147.
  const int labelLeft = cx - 5 - (label.right - label.left);
  const int spinLeft = labelLeft - 3 - (spin.right - spin.left);
  const int countLeft = spinLeft - (count.right - count.left);
  dialog_layout::MoveToX(*this, IDC_ALERT_COUNT_LABEL, labelLeft);
  dialog_layout::MoveToX(*this, IDC_ALERT_SPIN, spinLeft);
  dialog_layout::MoveToX(*this, IDC_ALERT_COUNT, countLeft);
  dialog_layout::StretchRow(*this, IDC_ALERT_STOP, 10, countLeft - 3 - 10);
}

HBRUSH CDlgAlertOptions::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  // A null brush means the shared page colours don't cover this control, and the base class
  // decides.
  HBRUSH brush = rec_controls::PageColors(pDC, nCtlColor);
  return brush != nullptr ? brush : CMyDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

void CDlgAlertOptions::OnDestroy() {
  m_inPlaceEdit.Release();
  CMyDialog::OnDestroy();
}
