/*
 * Fills the About box from version resources and the registry, then places its texts by a
 * calculation that touches no window. OnInitDialog sets the texts and fonts first and calls
 * ArrangeControls last, because the layout depends on the measured height of the legal line.
 * OnSize calls ArrangeControls again, which does work only when the screen size differs from the
 * one in m_lastScreen. The link and title fonts are derived from the dialog's font in OnSetFont,
 * belong to the dialog and are freed through DeleteFonts.
 */
#include "vorbel/DlgAbout.h"

#include "app/AppContext.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/Window.h"
#include "platform/gui/gdi/DC.h"
#include "platform/gui/gdi/Font.h"
#include "platform/gui/gdi/Gdi.h"
#include "platform/gui/gdi/Screen.h"
#include "platform/shell/ShellExecute.h"
#include "platform/system/Module.h"
#include "platform/system/Path.h"
#include "platform/system/Registry.h"
#include "platform/system/Thread.h"
#include "resources/include/vorbel_dialogs.rh"
#include "storage/FileVersionInfo.h"

#include <algorithm>

namespace {

constexpr COLORREF kLinkColor = RGB(0, 0, 255);
constexpr DWORD kShellWaitMs = 1000;
constexpr TCHAR kSyncLibraryKey[] = u"Windows CE Services\\Synchronization\\Objects\\VBQSync";

// Reads three entries without a null test, so callers check the pointer first; parts 5, 2, 17 give
// "5.2.17".
CString VersionText(const WORD* parts) {
  CString text;
  text.Format(u"%i.%i.%i", parts[0], parts[1], parts[2]);
  return text;
}

// Changes only the position: the size is taken from the window's current rectangle, where screen
// coordinates do no harm because only width and height are used.
void MoveTo(CWnd& control, CPoint point) {
  if (control.m_hWnd == nullptr) return;
  CRect rc;
  control.GetWindowRect(&rc);
  control.MoveWindow(point.x, point.y, rc.Width(), rc.Height());
}

}  // namespace

// With an image of 0,0 to 32,32, a legal height of 11 and a client width of 200, step is 16 and x
// is 37, so the version goes to y 24. In portrait the links go to y 37 and 53, and the legal line
// to 69.
ABOUT_LAYOUT ComputeAboutLayout(const RECT& image, int legalHeight, int clientWidth, bool landscape) {
  const int step = legalHeight + 5;
  const int imageWidth = image.right - image.left;
  const int x = imageWidth + 5;
  ABOUT_LAYOUT layout;
  layout.product = CRect(x, image.top, x + clientWidth - imageWidth, image.top + step);
  layout.version = CPoint(x, image.top + step * 3 / 2);
  int rows = 0;
  if (landscape) {
    // Beside the image, in the two rows that end at its bottom; an image too
    // short for the title, the version and both links puts the links in the
    // rows below the version, and the rest after them.
    const int web = std::max(static_cast<int>(image.bottom) - 2 * step, layout.version.y + step);
    // The larger value wins: with a step of 16 and the version at y 24, an image ending at 96
    // gives 64, while one ending at 32 would give 0 and so gets 40.
    layout.web = CPoint(x, web);
    layout.mail = CPoint(x, web + step);
    // The lower of the image's bottom and the mail line's bottom decides, so the full-width rows
    // below overlap neither.
    rows = std::max(static_cast<int>(image.bottom), layout.mail.y + legalHeight) + 5;
  } else {
    layout.web = CPoint(5, image.bottom + 5);
    layout.mail = CPoint(5, image.bottom + 5 + step);
    rows = image.bottom + 5 + 2 * step;
  }
  layout.legal = CPoint(5, rows);
  layout.fixedText = CPoint(5, rows + step);
  layout.syncLibrary = CPoint(5, rows + 2 * step);
  return layout;
}

BEGIN_MESSAGE_MAP(CDlgAbout, CMyDialog)
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_WM_CTLCOLOR()
  ON_STN_CLICKED(CDlgAbout::IDC_WEB, &CDlgAbout::OnWebClicked)
  ON_STN_CLICKED(CDlgAbout::IDC_MAIL, &CDlgAbout::OnMailClicked)
END_MESSAGE_MAP()

CDlgAbout::CDlgAbout(CWnd* pParent) : CMyDialog(IDD, pParent) {}

CDlgAbout::~CDlgAbout() { DeleteFonts(); }

// Resets the handles to null, so the repeated calls from OnSetFont, OnDestroy and the destructor
// never delete a font twice.
void CDlgAbout::DeleteFonts() {
  if (m_hLinkFont != nullptr) DeleteObject(m_hLinkFont);
  if (m_hTitleFont != nullptr) DeleteObject(m_hTitleFont);
  m_hLinkFont = nullptr;
  m_hTitleFont = nullptr;
}

void CDlgAbout::DoDataExchange(CDataExchange* pDX) {
  CMyDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SYNC_LIBRARY, m_stSyncLibrary);
  DDX_Control(pDX, IDC_PRODUCT, m_stProduct);
  DDX_Control(pDX, IDC_VERSION, m_stVersion);
  DDX_Control(pDX, IDC_LEGAL, m_stLegal);
  DDX_Control(pDX, IDC_FIXED_TEXT, m_stFixedText);
  DDX_Control(pDX, IDC_IMAGE, m_stImage);
  DDX_Control(pDX, IDC_WEB, m_stWeb);
  DDX_Control(pDX, IDC_MAIL, m_stMail);
}

void CDlgAbout::OnSetFont(CFont* pFont) {
  CMyDialog::OnSetFont(pFont);
  LOGFONT lf{};
  // Without a readable base font the existing fonts stay as they are.
  if (pFont == nullptr || pFont->GetLogFont(&lf) == 0) return;
  DeleteFonts();
  LOGFONT link = lf;
  link.lfUnderline = TRUE;
  m_hLinkFont = CreateFontIndirect(&link);
  LOGFONT title = lf;
  title.lfWeight = FW_BOLD;
  // Multiplying before dividing keeps the quarter in integer arithmetic, and the sign survives:
  // -12 becomes -15.
  title.lfHeight = lf.lfHeight * 5 / 4;
  m_hTitleFont = CreateFontIndirect(&title);
}

BOOL CDlgAbout::OnInitDialog() {
  CMyDialog::OnInitDialog();
  ModifyStyle(0, WS_CLIPCHILDREN);  // the texts move: the box's background stays off them
  // The dialog resource names the program's icon; its picture is loaded here.
  if (m_stImage.m_hWnd != nullptr && m_stImage.GetIcon() == nullptr)
    m_stImage.SetIcon(LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(IDI_PROGRAM)));
  // Covers the case where OnSetFont has not yet produced a link font: the dialog is asked for its
  // current font.
  if (m_hLinkFont == nullptr) {
    CFont* font = CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
    if (font != nullptr && font->m_hObject != nullptr) OnSetFont(font);
  }
  TCHAR path[MAX_PATH] = {};
  GetModuleFileName(nullptr, path, MAX_PATH);
  CFileVersionInfo version(path);
  LPCTSTR product = version.GetProductName();
  // A missing or empty product name leaves the text from the dialog resource in place; the legal
  // line below follows the same rule.
  if (product != nullptr && *product != 0) m_stProduct.SetWindowText(product);
  if (m_hTitleFont != nullptr) m_stProduct.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_hTitleFont), TRUE);

  const WORD* parts = version.GetVersionParts();
  // A version of 0.0.0 counts as unknown, just like a missing one.
  const bool known = parts != nullptr && (parts[0] != 0 || parts[1] != 0 || parts[2] != 0);
  m_stVersion.SetWindowText(CString(u"Version ") + (known ? VersionText(parts) : CString(u"<unknown>")));

  LPCTSTR legal = version.GetLegalCopyright();
  if (legal != nullptr && *legal != 0) m_stLegal.SetWindowText(legal);

  for (CWnd* link : {static_cast<CWnd*>(&m_stWeb), static_cast<CWnd*>(&m_stMail)}) {
    if (m_hLinkFont != nullptr) link->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_hLinkFont), TRUE);
  }

  const CString syncVersion = GetSyncLibraryVersion();
  if (syncVersion.IsEmpty()) {
    m_stSyncLibrary.ShowWindow(SW_HIDE);
  } else {
    CString text;
    // The control's own text serves as the label, and the version is appended to it.
    m_stSyncLibrary.GetWindowText(text);
    m_stSyncLibrary.SetWindowText(text + syncVersion);
  }
  ArrangeControls();
  return TRUE;
}

CString CDlgAbout::GetSyncLibraryVersion() {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kSyncLibraryKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return CString();
  TCHAR library[MAX_PATH] = {};
  DWORD type = 0;
  // One character is held back from the byte count, so the zeroed buffer stays terminated even if
  // the stored string has no terminator. A longer value makes the query fail, which yields an
  // empty result.
  DWORD size = sizeof(library) - sizeof(TCHAR);
  const LONG result = RegQueryValueEx(key, u"Store", nullptr, &type, reinterpret_cast<BYTE*>(library), &size);
  // Closed before the result is examined, so the early returns below cannot leak the key.
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || type != REG_SZ || library[0] == 0) return CString();
  CFileVersionInfo info(library);
  const WORD* parts = info.GetVersionParts();
  if (parts == nullptr || (parts[0] == 0 && parts[1] == 0 && parts[2] == 0)) return CString();
  return VersionText(parts);
}

void CDlgAbout::ArrangeControls() {
  const SIZE screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (screen.cx == m_lastScreen.cx && screen.cy == m_lastScreen.cy) return;
  // A size message can arrive before the controls are attached. Returning before m_lastScreen is
  // stored lets the later call from OnInitDialog still do the layout.
  if (m_stImage.m_hWnd == nullptr || m_stLegal.m_hWnd == nullptr) return;
  m_lastScreen = screen;
  CRect image;
  m_stImage.GetWindowRect(&image);
  // MoveWindow places child windows in client coordinates, while GetWindowRect reports screen
  // coordinates.
  ScreenToClient(&image);
  CRect legal;
  m_stLegal.GetWindowRect(&legal);
  CRect client;
  GetClientRect(&client);
  const ABOUT_LAYOUT layout = ComputeAboutLayout(image, legal.Height(), client.Width(), screen.cx > screen.cy);
  m_stProduct.MoveWindow(&layout.product);
  MoveTo(m_stVersion, layout.version);
  MoveTo(m_stWeb, layout.web);
  MoveTo(m_stMail, layout.mail);
  MoveTo(m_stLegal, layout.legal);
  MoveTo(m_stFixedText, layout.fixedText);
  MoveTo(m_stSyncLibrary, layout.syncLibrary);
}

void CDlgAbout::OnSize(UINT nType, int cx, int cy) {
  CMyDialog::OnSize(nType, cx, cy);
  ArrangeControls();
}

void CDlgAbout::OnDestroy() {
  CMyDialog::OnDestroy();
  DeleteFonts();
}

HBRUSH CDlgAbout::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  HBRUSH brush = CMyDialog::OnCtlColor(pDC, pWnd, nCtlColor);
  // Only the text colour changes for the two links; the background brush remains the base class's
  // choice.
  if (pWnd != nullptr && (pWnd->m_hWnd == m_stWeb.m_hWnd || pWnd->m_hWnd == m_stMail.m_hWnd)) {
    pDC->SetTextColor(kLinkColor);
  }
  return brush;
}

void CDlgAbout::OpenWithShell(LPCTSTR target) {
  GetAppContext().BeginWaitCursor();
  SHELLEXECUTEINFO info{};
  info.cbSize = sizeof(info);
  info.hwnd = m_hWnd;
  info.lpVerb = u"open";
  info.lpFile = target;
  info.nShow = SW_SHOWNORMAL;
  ShellExecuteEx(&info);
  // Blocks the calling thread for the full second, so the wait cursor stays up after
  // ShellExecuteEx has returned and the box handles no input meanwhile.
  Sleep(kShellWaitMs);
  GetAppContext().EndWaitCursor();
}

void CDlgAbout::OnWebClicked() { OpenWithShell(kWebAddress); }

// The mailto: scheme makes the shell start the registered mail program instead of a browser.
void CDlgAbout::OnMailClicked() { OpenWithShell(kMailAddress); }
