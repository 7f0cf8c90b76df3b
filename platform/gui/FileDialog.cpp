/*
 * Runs a modal file chooser on top of CDialog and hands the result back through an OPENFILENAME
 * record. The plain functions and direct users of CFileDialog both go through DoModal, which
 * creates the window from a template held in code. OnInitDialog fills the file types before the
 * folder list, because the list is filtered by the chosen type. Taps and typing leave m_ofn alone
 * until OnOK, which passes the name through ChosenPath and AcceptPath and only then writes the
 * record. Errors go into a per-thread value that is cleared at the start of a run.
 */
#include "platform/gui/FileDialog.h"

#include "platform/gui/FileDialogLayout.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/controls/ControlStyles.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/system/Path.h"
#include "platform/system/SpecialFolders.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {


// These ids tie the template's controls to the message map and to the SendDlgItemMessage calls, so
// they must differ from one another and from IDOK and IDCANCEL.
constexpr int kFolderId = 0x440;
constexpr int kListId = 0x460;
constexpr int kTypeId = 0x470;
constexpr int kNameId = 0x480;
constexpr int kNameLabelId = 0x441;
constexpr int kTypeLabelId = 0x442;

// What a list entry is (its item data).
constexpr LPARAM kFile = 0, kFolder = 1, kParent = 2;

// One value per thread, so dialogs on two threads do not overwrite each other's error. A plain
// cancel leaves it at 0, which is how a caller tells it from a failure.
thread_local DWORD t_lastError = 0;

// Positions are all 0 because Layout() places the controls once the window has its real size. The
// list and the combo box carry no sort style: entries stay in the order they are added, and the
// code relies on that.
const platform::rc::DialogItemTemplate kItems[] = {
    {u"STATIC", u"Name:", false, 0, kNameLabelId, WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 0, 0, 30, 10, 0},
    {u"EDIT", u"", false, 0, kNameId, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 0, 0, 100, 12, 0},
    {u"STATIC", u"Type:", false, 0, kTypeLabelId, WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 0, 0, 30, 10, 0},
    {u"COMBOBOX", u"", false, 0, kTypeId, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 0, 0, 100, 60, 0},
    {u"STATIC", u"", false, 0, kFolderId, WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, 0, 0, 100, 10, 0},
    {u"LISTBOX", u"", false, 0, kListId, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, 0, 0, 100, 80, 0},
    {u"BUTTON", u"OK", false, 0, IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 0, 40, 14, 0},
    {u"BUTTON", u"Cancel", false, 0, IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 40, 14, 0},
};

// The size here is provisional, since OnInitDialog makes the window fill the screen, and the empty
// title is replaced there too.
const platform::rc::DialogTemplate kTemplate = {
    0, false, WS_POPUP | WS_CAPTION | DS_SETFONT | DS_MODALFRAME, 0, 0, 0, 160, 200, 0, u"", 0, u"", 8, 0, false, 0,
    u"Tahoma", kItems, sizeof(kItems) / sizeof(kItems[0])};

// "\Docs\Work" gives "\Docs"; "\Docs" and a name without any backslash both give the root "\".
std::u16string ParentFolder(const std::u16string& folder) {
  size_t slash = folder.find_last_of(u'\\');
  if (slash == std::u16string::npos || slash == 0) return u"\\";
  return folder.substr(0, slash);
}

// The root already ends in a backslash, so "\" and "a.txt" give "\a.txt" and not a doubled
// separator.
std::u16string JoinPath(const std::u16string& folder, const std::u16string& name) {
  if (folder.empty() || folder.back() == u'\\') return folder + name;
  return folder + u"\\" + name;
}

// A path that ends in a backslash gives an empty name, which AcceptPath refuses unless it is
// caught earlier.
std::u16string LastPathPart(const std::u16string& path) {
  size_t slash = path.find_last_of(u'\\');
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// The text in lpstrFile (the initial name, later the choice), never read past nMaxFile.
std::u16string FileText(const OPENFILENAME& ofn) {
  if (!ofn.lpstrFile) return u"";
  std::u16string_view buffer(ofn.lpstrFile, ofn.nMaxFile);
  // With no NUL inside nMaxFile, find answers npos and the whole buffer is taken as the text.
  return std::u16string(buffer.substr(0, buffer.find(u'\0')));
}

// The error_code form keeps a missing or unreadable path from throwing; it simply counts as no
// folder. Exists works the same way.
bool IsFolder(const std::u16string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(platform::HostPath(path), ec);
}

bool Exists(const std::u16string& path) {
  std::error_code ec;
  return std::filesystem::exists(platform::HostPath(path), ec);
}

}  // namespace

DWORD CommDlgExtendedError() { return t_lastError; }

// Stores the error that CommDlgExtendedError answers on this same thread, for dialogs implemented
// elsewhere.
void platform::gui::SetCommonDialogError(DWORD error) { t_lastError = error; }

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

BEGIN_MESSAGE_MAP(CFileDialog, CDialog)
ON_LBN_SELCHANGE(kListId, &CFileDialog::OnListSelChange)
ON_LBN_DBLCLK(kListId, &CFileDialog::OnListDblClk)
ON_CBN_SELCHANGE(kTypeId, &CFileDialog::OnTypeSelChange)
ON_WM_SIZE()
ON_MESSAGE(platform::gui::kAskHookMessage, &CFileDialog::OnAskHook)
ON_MESSAGE(platform::gui::kOpenFolderMessage, &CFileDialog::OnOpenFolder)
END_MESSAGE_MAP()

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd)
    : CDialog(0, pParentWnd), m_ofn{}, m_bOpenFileDialog(bOpenFileDialog) {
  m_ofn.lStructSize = sizeof(m_ofn);
  m_ofn.hwndOwner = pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr;
  m_ofn.Flags = dwFlags;
  // The record points into this object's own arrays, so the results are valid only as long as the
  // dialog object. RunFileDialog replaces the whole record, and the results then go to its
  // caller's buffers.
  m_ofn.lpstrFile = m_szFileName;
  m_ofn.nMaxFile = MAX_PATH;
  m_ofn.lpstrFileTitle = m_szFileTitle;
  m_ofn.nMaxFileTitle = MAX_PATH;
  // Cut to MAX_PATH - 1 characters to leave room for the closing NUL.
  if (lpszFileName) platform::CopyToBuffer(std::u16string_view(lpszFileName).substr(0, MAX_PATH - 1), m_szFileName, MAX_PATH);
  if (lpszDefExt) {
    m_defExt = lpszDefExt;
    m_ofn.lpstrDefExt = m_defExt.c_str();
  }
  if (lpszFilter) {
    // "a|b|c|d||" -> "a\0b\0c\0d\0\0"
    m_filter = lpszFilter;
    std::replace(m_filter.begin(), m_filter.end(), u'|', u'\0');
    // Two more NULs guarantee the empty part that ends the list, even for a filter given without
    // its closing "||". m_filter must not change afterwards, as lpstrFilter points into it.
    m_filter.push_back(u'\0');
    m_filter.push_back(u'\0');
    m_ofn.lpstrFilter = m_filter.c_str();
  }
}

CFileDialog::~CFileDialog() = default;

INT_PTR CFileDialog::DoModal() {
  t_lastError = 0;
  if (!m_ofn.lpstrFile || m_ofn.nMaxFile == 0) {
    t_lastError = CDERR_INITIALIZATION;
    return IDCANCEL;
  }
  // An owner known only by its handle, as when the dialog is run through GetOpenFileName, becomes
  // the parent window here.
  if (!m_pParentWnd && m_ofn.hwndOwner) m_pParentWnd = CWnd::FromHandle(m_ofn.hwndOwner);
  platform::controls::RegisterControlClasses();
  m_lpDialogTemplate = &kTemplate;
  INT_PTR result = CDialog::DoModal();
  // -1 means the dialog could not be created. The caller sees IDCANCEL and finds the reason in the
  // error value; an error set by OnOK is kept.
  if (result == -1) t_lastError = CDERR_INITIALIZATION;
  return result == IDOK ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const { return CString(FileText(m_ofn).c_str()); }

CString CFileDialog::GetFileName() const { return CString(LastPathPart(FileText(m_ofn)).c_str()); }

// The last dot decides: "a.tar.gz" has the extension "gz" here and the title "a.tar" in
// GetFileTitle.
CString CFileDialog::GetFileExt() const {
  std::u16string name = LastPathPart(FileText(m_ofn));
  size_t dot = name.find_last_of(u'.');
  return CString(dot == std::u16string::npos ? u"" : name.substr(dot + 1).c_str());
}

CString CFileDialog::GetFileTitle() const {
  std::u16string name = LastPathPart(FileText(m_ofn));
  size_t dot = name.find_last_of(u'.');
  return CString(dot == std::u16string::npos ? name.c_str() : name.substr(0, dot).c_str());
}

BOOL CFileDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(m_ofn.lpstrTitle ? m_ofn.lpstrTitle : (m_bOpenFileDialog ? u"Open" : u"Save As"));
  m_defExt = m_ofn.lpstrDefExt ? m_ofn.lpstrDefExt : u"";
  // ChosenPath adds its own dot, so ".txt" and "txt" have to end up the same.
  if (!m_defExt.empty() && m_defExt.front() == u'.') m_defExt.erase(0, 1);

  m_filters = platform::gui::ParseFileFilters(m_ofn.lpstrFilter, 0);
  // FillList falls back to entry 0, so m_filters must never be empty.
  if (m_filters.empty()) m_filters.push_back({u"All Files (*.*)", {u"*.*"}});
  for (const auto& f : m_filters) SendDlgItemMessage(kTypeId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.description.c_str()));
  // nFilterIndex counts from 1: 2 selects entry 1, while 0, 1 and a number past the end select
  // entry 0.
  DWORD index = m_ofn.nFilterIndex ? m_ofn.nFilterIndex - 1 : 0;
  if (index >= m_filters.size()) index = 0;
  SendDlgItemMessage(kTypeId, CB_SETCURSEL, index, 0);

  std::u16string initial = FileText(m_ofn);
  std::u16string folder = m_ofn.lpstrInitialDir ? m_ofn.lpstrInitialDir : u"";
  // The folder of the initial name is tried only when no initial folder was given. An initial
  // folder that does not exist leads straight to the documents folder.
  if (folder.empty() && initial.find(u'\\') != std::u16string::npos) folder = ParentFolder(initial);
  if (folder.empty() || !IsFolder(folder)) folder = platform::PlatformPath(platform::DocumentsFolder());
  SetDlgItemText(kNameId, LastPathPart(initial).c_str());
  // Needs the type selected above, because FillList reads it from the combo box.
  ShowFolder(folder);

  m_hInputBar = platform::gui::GiveInputPanel(m_hWnd);
  platform::gui::FillScreen(m_hWnd);
  Layout();
  // Posted, not called: the answer may end the dialog, which should happen after this set-up is
  // complete.
  PostMessage(platform::gui::kAskHookMessage);
  GotoDlgCtrl(GetDlgItem(kNameId));
  // FALSE tells the dialog manager that the focus was already set, here to the name field.
  return FALSE;
}

void CFileDialog::OnSize(UINT, int, int) { Layout(); }

void CFileDialog::Layout() {
  using platform::gui::DialogLayout;
  // The order of the calls matters: Remaining() is asked after the name and type rows are placed,
  // and the list gets what is left at the end.
  DialogLayout layout(m_hWnd, m_hInputBar);
  layout.LabelledRow(kNameLabelId, kNameId);
  layout.LabelledRow(kTypeLabelId, kTypeId, 6);
  // The folder and its list take what the buttons leave. Where that is not
  // even a row (a small landscape screen with the input panel up), the name
  // is being typed: its type and the buttons stay, the folder steps aside.
  const bool folder = layout.Remaining() >= layout.RowHeight() + 3 * layout.Margin() + layout.ButtonHeight();
  for (int id : {kFolderId, kListId}) {
    if (CWnd* control = GetDlgItem(id)) control->ShowWindow(folder ? SW_SHOWNA : SW_HIDE);
  }
  if (folder) layout.FullRow(kFolderId);
  layout.ButtonRowAndFill(folder ? kListId : 0, {IDOK, IDCANCEL});
}

// The one place that changes m_folder, so the folder label and the list stay in step with it.
void CFileDialog::ShowFolder(const std::u16string& folder) {
  m_folder = folder;
  // Shown as the person finds the folder on this machine.
  SetDlgItemText(kFolderId, platform::ShownPath(folder).c_str());
  FillList();
}

void CFileDialog::FillList() {
  SendDlgItemMessage(kListId, LB_RESETCONTENT);
  int type = static_cast<int>(SendDlgItemMessage(kTypeId, CB_GETCURSEL));
  const platform::gui::FileFilter& filter = m_filters[type >= 0 && static_cast<size_t>(type) < m_filters.size() ? static_cast<size_t>(type) : 0];
  std::vector<std::u16string> folders, files;
  std::error_code ec;
  // An error ends the loop without throwing and keeps the entries read so far; an unreadable
  // folder shows just "..".
  for (std::filesystem::directory_iterator it(platform::HostPath(m_folder), ec), end; !ec && it != end; it.increment(ec)) {
    std::u16string name = LastPathPart(platform::PlatformPath(it->path()));
    if (name.empty() || name.front() == u'.') continue;  // the host's hidden files
    // A separate error code, so that one entry whose kind cannot be read does not end the whole
    // listing through ec.
    std::error_code kind;
    if (it->is_directory(kind)) {
      folders.push_back(name);
    } else if (platform::gui::MatchesFileFilter(filter, name)) {
      files.push_back(name);
    }
  }
  auto byName = [](const std::u16string& a, const std::u16string& b) {
    return platform::FoldCase(a) < platform::FoldCase(b);
  };
  std::sort(folders.begin(), folders.end(), byName);
  std::sort(files.begin(), files.end(), byName);
  auto add = [this](const std::u16string& text, LPARAM kind) {
    LRESULT i = SendDlgItemMessage(kListId, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // The item data is what later tells files from folders; a negative index means the entry was
    // not added.
    if (i >= 0) SendDlgItemMessage(kListId, LB_SETITEMDATA, static_cast<WPARAM>(i), kind);
  };
  // The root has no folder above it. The backslash added to folder names below is for display, and
  // OnListSelChange takes it off again.
  if (m_folder != u"\\") add(u"..", kParent);
  for (const auto& f : folders) add(f + u"\\", kFolder);
  for (const auto& f : files) add(f, kFile);
}

void CFileDialog::OnListSelChange() {
  int index = static_cast<int>(SendDlgItemMessage(kListId, LB_GETCURSEL));
  if (index < 0) return;
  LPARAM kind = SendDlgItemMessage(kListId, LB_GETITEMDATA, static_cast<WPARAM>(index));
  TCHAR text[MAX_PATH] = {};
  // LB_GETTEXT takes no buffer size, so the length is checked first; an entry too long for the
  // buffer is ignored.
  if (SendDlgItemMessage(kListId, LB_GETTEXTLEN, static_cast<WPARAM>(index)) >= MAX_PATH) return;
  SendDlgItemMessage(kListId, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
  std::u16string name = text;
  if (kind == kFile) {
    SetDlgItemText(kNameId, name.c_str());
    return;
  }
  // Folders open at a tap; the list is refilled once its own tap handling is over.
  if (!name.empty() && name.back() == u'\\') name.pop_back();
  // In "\Docs", the entry "Work\" leads to "\Docs\Work" and ".." leads to "\".
  m_pendingFolder = kind == kParent ? ParentFolder(m_folder) : JoinPath(m_folder, name);
  PostMessage(platform::gui::kOpenFolderMessage);
}

void CFileDialog::OnListDblClk() {
  int index = static_cast<int>(SendDlgItemMessage(kListId, LB_GETCURSEL));
  // The selection change has already put the file's name in the name field, so OnOK can read it
  // from there.
  if (index >= 0 && SendDlgItemMessage(kListId, LB_GETITEMDATA, static_cast<WPARAM>(index)) == kFile) OnOK();
}

LRESULT CFileDialog::OnOpenFolder(WPARAM, LPARAM) {
  // The folder may have gone since the tap, so it is checked again. It is cleared only afterwards,
  // as ShowFolder takes it by reference.
  if (!m_pendingFolder.empty() && IsFolder(m_pendingFolder)) ShowFolder(m_pendingFolder);
  m_pendingFolder.clear();
  return 0;
}

void CFileDialog::OnTypeSelChange() { FillList(); }

std::u16string CFileDialog::ChosenPath() const {
  CString text;
  GetDlgItemText(kNameId, text);
  text.Trim();
  std::u16string name = text.GetString();
  if (name.empty()) return name;
  // A leading backslash makes the name a full path; otherwise it is relative to the folder shown,
  // so "sub\a.txt" also works.
  std::u16string path = name.front() == u'\\' ? name : JoinPath(m_folder, name);
  std::u16string last = LastPathPart(path);
  // Any dot in the last part counts as an extension, so "report.v2" stays as typed. Folders stay
  // as they are too, so that AcceptPath can open them.
  if (last.empty() || last.find(u'.') != std::u16string::npos || IsFolder(path)) return path;
  // A name typed without its extension: save adds the default one; open
  // takes a file of the name as typed, else adds the default extension or
  // that of the chosen file type.
  std::u16string extension = m_defExt;
  if (m_bOpenFileDialog) {
    if (Exists(path)) return path;
    if (extension.empty()) extension = ChosenTypeExtension();
  }
  if (!extension.empty()) path += u"." + extension;
  return path;
}

// "xml" for a chosen type of "*.xml"; empty when its first pattern names no
// single extension ("*.*", "*.vb?").
std::u16string CFileDialog::ChosenTypeExtension() const {
  const int type = static_cast<int>(SendDlgItemMessage(kTypeId, CB_GETCURSEL));
  if (type < 0 || static_cast<size_t>(type) >= m_filters.size() || m_filters[static_cast<size_t>(type)].patterns.empty())
    return {};
  const std::u16string& pattern = m_filters[static_cast<size_t>(type)].patterns.front();
  // Three characters are the least that leave an extension after "*.".
  if (pattern.size() < 3 || pattern.compare(0, 2, u"*.") != 0) return {};
  std::u16string extension = pattern.substr(2);
  // A second dot also disqualifies the pattern: "*.tar.gz" gives nothing.
  return extension.find_first_of(u"*?.") == std::u16string::npos ? extension : std::u16string();
}

// FALSE leaves the dialog open for another try. The folder test comes before the existence tests,
// since a folder exists as well and would otherwise be taken as a file.
BOOL CFileDialog::AcceptPath(const std::u16string& path) {
  CString caption;
  GetWindowText(caption);
  std::u16string name = LastPathPart(path);
  auto tell = [&](const std::u16string& text, UINT type) { return ::MessageBox(m_hWnd, text.c_str(), caption, type); };
  if (name.empty() || name.find_first_of(u"*?\"<>|:/") != std::u16string::npos) {
    tell(name + u"\nThe file name is not valid.", MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  if (IsFolder(path)) {  // a folder's name opens it
    ShowFolder(path);
    SetDlgItemText(kNameId, u"");
    return FALSE;
  }
  if ((m_ofn.Flags & OFN_PATHMUSTEXIST) && !IsFolder(ParentFolder(path))) {
    tell(ParentFolder(path) + u"\nThe folder does not exist.", MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  bool exists = Exists(path);
  if (m_bOpenFileDialog && (m_ofn.Flags & OFN_FILEMUSTEXIST) && !exists) {
    tell(name + u"\nFile not found.\nCheck the file name and try again.", MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  if (!m_bOpenFileDialog && (m_ofn.Flags & OFN_OVERWRITEPROMPT) && exists) {
    // Answering No returns to the dialog with the name still in its field.
    return tell(name + u" already exists.\nDo you want to replace it?", MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
  }
  return TRUE;
}

void CFileDialog::OnOK() {
  std::u16string path = ChosenPath();
  if (path.empty() || !AcceptPath(path)) return;
  if (!platform::CopyToBuffer(path, m_ofn.lpstrFile, m_ofn.nMaxFile)) {
    // DoModal keeps this error, so the caller can tell the IDCANCEL that follows from a real
    // cancel.
    t_lastError = FNERR_BUFFERTOOSMALL;
    EndDialog(IDCANCEL);
    return;
  }
  std::u16string name = LastPathPart(path);
  size_t dot = name.find_last_of(u'.');
  // For "\Docs\a.txt" the path has 11 characters and the name 5, so the name starts at 6 and the
  // extension at 6 + 1 + 1 = 8.
  m_ofn.nFileOffset = static_cast<WORD>(path.size() - name.size());
  m_ofn.nFileExtension = dot == std::u16string::npos ? 0 : static_cast<WORD>(m_ofn.nFileOffset + dot + 1);
  // The title is optional, and a failed copy of it does not fail the dialog.
  if (m_ofn.lpstrFileTitle && m_ofn.nMaxFileTitle) platform::CopyToBuffer(name, m_ofn.lpstrFileTitle, m_ofn.nMaxFileTitle);
  std::u16string ext = dot == std::u16string::npos ? u"" : name.substr(dot + 1);
  // Cleared first, because the caller's flags may still hold them from an earlier run.
  m_ofn.Flags &= ~(OFN_EXTENSIONDIFFERENT | OFN_READONLY);
  if (!m_defExt.empty() && platform::FoldCase(ext) != platform::FoldCase(m_defExt)) m_ofn.Flags |= OFN_EXTENSIONDIFFERENT;
  int type = static_cast<int>(SendDlgItemMessage(kTypeId, CB_GETCURSEL));
  // Without a filter from the caller the combo box holds only the built-in entry, and nFilterIndex
  // keeps its value.
  if (type >= 0 && m_ofn.lpstrFilter) m_ofn.nFilterIndex = static_cast<DWORD>(type + 1);
  EndDialog(IDOK);
}

void CFileDialog::OnCancel() { EndDialog(IDCANCEL); }

LRESULT CFileDialog::OnAskHook(WPARAM, LPARAM) {
  CString caption;
  GetWindowText(caption);
  platform::DialogQuestion question{m_bOpenFileDialog ? platform::DialogKind::kOpenFile : platform::DialogKind::kSaveFile,
                                    m_hWnd, caption.GetString(), FileText(m_ofn), 0};
  auto answer = platform::controls::AskAutoAnswer(question);
  // The window may have been closed while the hook was being asked, so it is checked before it is
  // used.
  if (!answer || !m_hWnd || platform::gui::IsDialogEnded(m_hWnd, nullptr)) return 0;
  if (answer->button == IDCANCEL) {
    OnCancel();
    return 0;
  }
  SetDlgItemText(kNameId, answer->file.c_str());
  // Goes through the same checks as a typed name. A folder's name is opened, not accepted, so it
  // ends in the cancel below.
  OnOK();
  // A name the checks refused ends the dialog: nobody is there to fix it.
  if (m_hWnd && !platform::gui::IsDialogEnded(m_hWnd, nullptr)) OnCancel();
  return 0;
}

namespace {

BOOL RunFileDialog(LPOPENFILENAME ofn, BOOL open) {
  t_lastError = 0;
  if (!ofn || ofn->lStructSize < sizeof(OPENFILENAME)) {
    t_lastError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  CFileDialog dialog(open);
  // The pointers in the copy still lead to the caller's buffers, so the path and title arrive
  // there directly and only the plain values below need copying back. After a cancel these are
  // unchanged.
  dialog.m_ofn = *ofn;
  BOOL ok = dialog.DoModal() == IDOK;
  ofn->nFileOffset = dialog.m_ofn.nFileOffset;
  ofn->nFileExtension = dialog.m_ofn.nFileExtension;
  ofn->nFilterIndex = dialog.m_ofn.nFilterIndex;
  ofn->Flags = dialog.m_ofn.Flags;
  return ok;
}

}  // namespace

BOOL GetOpenFileName(LPOPENFILENAME ofn) { return RunFileDialog(ofn, TRUE); }
BOOL GetSaveFileName(LPOPENFILENAME ofn) { return RunFileDialog(ofn, FALSE); }
