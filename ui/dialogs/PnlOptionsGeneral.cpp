/*
 * Shows the application's settings in check boxes, drop-down lists and font samples, and writes
 * the user's choices straight back into the same settings object. OnInitDialog fills the lists
 * first, then LoadSettings selects the entries that match the settings; from then on the handlers
 * carry choices the other way. Tables pair control ids with members of CAppSettings, so loading
 * and storing work from the same rows. A size entry carries its font height as item data, which
 * UpdateSample turns into the font of the sample text.
 */
#include "ui/dialogs/PnlOptionsGeneral.h"

#include "app/AppContext.h"
#include "platform/base/Bstr.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowClass.h"
#include "platform/gui/gdi/DC.h"
#include "platform/gui/gdi/Painting.h"
#include "platform/system/SystemInfo.h"
#include "resources/include/options.rh"
#include "storage/CommonHelpers.h"
#include "storage/DataProvider.h"
#include "ui/dialogs/DialogLayout.h"
#include "ui/dialogs/OptionsPageLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string_view>
#include <tuple>
#include <utility>

namespace {

using options_layout::kMargin;

using S = CAppSettings;

// The check boxes and the switches they show.
struct CheckBox {
  int id;
  BOOL S::*setting;
};
// LoadSettings, OnCheckBox and LayOutChildren all run over this table, so a new box needs just one
// row here. Its id must also lie in the message map's BN_CLICKED range, or its clicks never reach
// OnCheckBox.
constexpr CheckBox kCheckBoxes[] = {
    {IDC_GENERAL_SHOW_CAPTION, &S::m_bShowAppTitle},
    {IDC_GENERAL_LEFT_MENUS, &S::m_bLeftHandPopupMenus},
    {IDC_GENERAL_WM2005_MENUS, &S::m_bWM2005MenusPending},
    {IDC_GENERAL_DUE_TIME_TODAY, &S::m_bShowDueTimeForToday},
    {IDC_GENERAL_USE_TODAY, &S::m_bUseToday},
    {IDC_GENERAL_USE_TOMORROW, &S::m_bUseTomorrow},
    {IDC_GENERAL_USE_YESTERDAY, &S::m_bUseYesterday},
    {IDC_GENERAL_USE_WEEKDAYS, &S::m_bUseWeekdaysForCurrentWeek},
    {IDC_GENERAL_USE_IN_N_DAYS, &S::m_bUseInNDays},
    {IDC_GENERAL_NO_CRADLED_REMINDERS, &S::m_bNoRemindersIfCradled},
};

// The tap-action lists and the settings that keep the chosen entry's index.
struct TapList {
  int id;
  int S::*setting;
};
// The position in this table is also the index into m_tapLists, where DoDataExchange binds the
// controls. The stored value is the entry's index, so reordering a list's entries would change the
// meaning of saved settings.
constexpr TapList kTapLists[] = {
    {IDC_GENERAL_TODO_NOTE_TAP, &S::m_nTodoNoteClickAction},
    {IDC_GENERAL_TODO_DUE_TAP, &S::m_nTodoDueClickAction},
    {IDC_GENERAL_TODO_RECUR_TAP, &S::m_nTodoRecurClickAction},
    {IDC_GENERAL_TODO_REMINDER_TAP, &S::m_nTodoReminderClickAction},
    {IDC_GENERAL_PLACE_NOTE_TAP, &S::m_nPlaceNoteClickAction},
};

constexpr int kGeneralHeadingIds[] = {IDC_GENERAL_FILE_HEADING,     IDC_GENERAL_WINDOW_HEADING,
                               IDC_GENERAL_LISTS_HEADING,    IDC_GENERAL_CONTEXTS_HEADING,
                               IDC_GENERAL_FONTS_HEADING,    IDC_GENERAL_REMINDERS_HEADING};

// Halves go up: the floor, plus one when the fraction is one half or more.
int RoundHalfUp(double value) {
  // FontSizes negates after rounding, and the order counts: 6.5 rounds to 7 and becomes -7, while
  // rounding -6.5 here would give -6.
  const double floor = std::floor(value);
  return static_cast<int>(floor) + (value - floor >= 0.5 ? 1 : 0);
}

// Called by EnumFontFamilies for the font families; lParam points to the two font lists, which
// both get the name. Symbol fonts are passed over. Returning 1 keeps the enumeration going, where
// 0 would end it.
int FontFamilyFound(const ENUMLOGFONT* font, const TEXTMETRIC*, DWORD, LPARAM lParam) {
  if (font == nullptr || font->elfLogFont.lfCharSet == SYMBOL_CHARSET) return 1;
  auto* lists = reinterpret_cast<CMyComboBox**>(lParam);
  lists[0]->AddString(font->elfLogFont.lfFaceName);
  lists[1]->AddString(font->elfLogFont.lfFaceName);
  return 1;
}

}  // namespace

BEGIN_MESSAGE_MAP(CPnlOptionsGeneral, CScrollDialog)
  ON_BN_CLICKED(IDC_GENERAL_RESET, &CPnlOptionsGeneral::OnResetDefaults)
  ON_CBN_SELCHANGE(IDC_GENERAL_ITEM_FONT, &CPnlOptionsGeneral::OnItemFont)
  ON_CBN_SELCHANGE(IDC_GENERAL_ITEM_SIZE, &CPnlOptionsGeneral::OnItemSize)
  ON_CBN_SELCHANGE(IDC_GENERAL_NOTE_FONT, &CPnlOptionsGeneral::OnNoteFont)
  ON_CBN_SELCHANGE(IDC_GENERAL_NOTE_SIZE, &CPnlOptionsGeneral::OnNoteSize)
  ON_CBN_SELCHANGE(IDC_GENERAL_DATA_FILE, &CPnlOptionsGeneral::OnDataFile)
  ON_CONTROL_RANGE(BN_CLICKED, IDC_GENERAL_SHOW_CAPTION, IDC_GENERAL_USE_IN_N_DAYS, &CPnlOptionsGeneral::OnCheckBox)
  ON_CONTROL_RANGE(CBN_SELCHANGE, IDC_GENERAL_TODO_NOTE_TAP, IDC_GENERAL_TODO_REMINDER_TAP,
                   &CPnlOptionsGeneral::OnTapAction)
END_MESSAGE_MAP()

CPnlOptionsGeneral::CPnlOptionsGeneral(CWnd* pParent) : CScrollDialog(IDD_PNL_OPTIONS_GENERAL, pParent) {
  for (CMyComboBox* list : {&m_dataFile, &m_itemFont, &m_itemSize, &m_noteFont, &m_noteSize}) list->SetNumeric(FALSE);
  for (CMyComboBox& list : m_tapLists) list.SetNumeric(FALSE);
  // These two texts serve as list entries and as the keys by which LoadSettings and OnDataFile
  // find them again, so they are loaded before any list is filled.
  m_strPrompt.LoadString(IDS_PROMPT_ON_STARTUP);
  m_strLastUsed.LoadString(IDS_LAST_USED);
}

CPnlOptionsGeneral::~CPnlOptionsGeneral() = default;

void CPnlOptionsGeneral::DoDataExchange(CDataExchange* pDX) {
  CScrollDialog::DoDataExchange(pDX);
  for (size_t i = 0; i < std::size(kGeneralHeadingIds); ++i) DDX_Control(pDX, kGeneralHeadingIds[i], m_headings[i]);
  for (size_t i = 0; i < std::size(kTapLists); ++i) DDX_Control(pDX, kTapLists[i].id, m_tapLists[i]);
  DDX_Control(pDX, IDC_GENERAL_DATA_FILE, m_dataFile);
  DDX_Control(pDX, IDC_GENERAL_ITEM_FONT, m_itemFont);
  DDX_Control(pDX, IDC_GENERAL_ITEM_SIZE, m_itemSize);
  DDX_Control(pDX, IDC_GENERAL_NOTE_FONT, m_noteFont);
  DDX_Control(pDX, IDC_GENERAL_NOTE_SIZE, m_noteSize);
  DDX_Control(pDX, IDC_GENERAL_ITEM_SAMPLE, m_itemSample);
  DDX_Control(pDX, IDC_GENERAL_NOTE_SAMPLE, m_noteSample);
  DDX_Control(pDX, IDC_GENERAL_WM2005_MENUS, m_wm2005Menus);
}

void CPnlOptionsGeneral::OnSetFont(CFont* pFont) {
  CScrollDialog::OnSetFont(pFont);
  dialog_layout::CreateFontVariant(m_boldFont, pFont, FW_BOLD, FALSE);
}

std::vector<CPnlOptionsGeneral::FontSize> CPnlOptionsGeneral::FontSizes(BOOL highResolution, int pixelsPerInch) {
  std::vector<FontSize> sizes;
  for (int points = highResolution ? 2 : 5; points <= 12; ++points) {
    CString text;
    text.Format(u"%i", points);
    // A negative height asks Windows for a character height rather than a cell height. At 96
    // pixels per inch 9 points give 9 * 96 / 72 = 12, stored as -12; 5 points give 6.67, stored as
    // -7.
    sizes.push_back({text, -RoundHalfUp(points * pixelsPerInch / 72.0)});
    // Half sizes exist only next to 2 and 3 points, so only the high resolution list has them: it
    // holds 2, 2.5, 3, 3.5, 4 and on to 12, the other one 5 to 12.
    if (points == 2 || points == 3) {
      text.Format(u"%i.5", points);
      sizes.push_back({text, -RoundHalfUp((points + 0.5) * pixelsPerInch / 72.0)});
    }
  }
  return sizes;
}

BOOL CPnlOptionsGeneral::OnInitDialog() {
  CScrollDialog::OnInitDialog();
  options_layout::AlignLeftMargin(*this, IDC_GENERAL_FILE_HEADING);
  if (m_boldFont.GetSafeHandle() != nullptr)
    for (CMyStatic& heading : m_headings) dialog_layout::SetControlFont(heading, m_boldFont);
  // The lists must be full before LoadSettings, which can only select entries that are already
  // there.
  FillFontLists();
  FillDataFileList();
  OSVERSIONINFO version{sizeof(OSVERSIONINFO), 0, 0, 0, 0, {}};
  // GetVersionEx needs the structure's size filled in beforehand. If the call fails, the box is
  // disabled just as on a system older than major version 5.
  m_wm2005Menus.EnableWindow(GetVersionEx(&version) && version.dwMajorVersion >= 5);
  LoadSettings();
  // Rows close up before UpdateScrollRange runs, so that it meets the final positions.
  if (!GetAppContext().GetSettings().m_nShowRecurSignEnabled) HideRecurrenceRow();
  UpdateScrollRange();
  m_bReady = TRUE;
  m_bInitialized = TRUE;
  return TRUE;
}

void CPnlOptionsGeneral::FillFontLists() {
  CMyComboBox* names[] = {&m_itemFont, &m_noteFont};
  HDC screen = ::GetDC(nullptr);
  ::EnumFontFamilies(screen, nullptr, &FontFamilyFound, reinterpret_cast<LPARAM>(names));
  // Read before the size lists are built below, because FontSizes turns points into pixels with
  // it.
  m_nPixelsPerInch = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  for (CMyComboBox* list : {&m_itemSize, &m_noteSize}) {
    list->ResetContent();
    for (const FontSize& size : FontSizes(IsVGAScreen(), m_nPixelsPerInch)) {
      const int index = list->AddString(size.text);
      // The height is negative, so it goes through LONG_PTR to keep its sign; every reader casts
      // back the same way. The index comes from AddString, so the data lands on the right entry
      // wherever the list put it.
      list->SetItemData(index, static_cast<DWORD_PTR>(static_cast<LONG_PTR>(size.height)));
    }
  }
}

void CPnlOptionsGeneral::FillDataFileList() {
  m_dataFile.AddString(m_strPrompt);
  m_dataFile.AddString(m_strLastUsed);
  CAppContext& context = GetAppContext();
  BOOL openListed = FALSE;
  const CDataProvider* provider = context.GetProvider();
  const CString open = provider != nullptr && provider->GetFilePath() != nullptr ? CString(provider->GetFilePath())
                                                                                   : CString();
  for (const CString& path : context.GetSettings().GetKnownDataFiles()) {
    m_dataFile.AddString(path);
    if (!open.IsEmpty() && path.CompareNoCase(open) == 0) openListed = TRUE;
  }
  // The open file may be missing from the known files; it is added once, and a path that differs
  // only in case counts as listed.
  if (!open.IsEmpty() && !openListed) m_dataFile.AddString(open);
}

// Falls back to Tahoma and then to the first entry when the named font is not installed. The
// setting keeps its name, as selecting from code sends no CBN_SELCHANGE.
void CPnlOptionsGeneral::SelectFont(CMyComboBox& list, const CString& name) {
  int index = list.FindStringExact(-1, name);
  if (index < 0) index = list.FindStringExact(-1, u"Tahoma");
  list.SetCurSel(index < 0 ? 0 : index);
}

void CPnlOptionsGeneral::SelectSize(CMyComboBox& list, int height) {
  int found = -1;
  for (int i = 0; i < list.GetCount(); ++i) {
    // The search runs on after a hit, so the last match wins. Heights can repeat: at 96 pixels per
    // inch 2 and 2.5 points both round to -3. With no match the second entry is selected.
    if (static_cast<int>(static_cast<LONG_PTR>(list.GetItemData(i))) == height) found = i;
  }
  list.SetCurSel(found < 0 ? 1 : found);
}

void CPnlOptionsGeneral::LoadSettings() {
  CAppSettings& settings = GetAppContext().GetSettings();
  for (const CheckBox& box : kCheckBoxes)
    ::SendMessage(::GetDlgItem(m_hWnd, box.id), BM_SETCHECK, settings.*box.setting ? BST_CHECKED : BST_UNCHECKED, 0);
  for (size_t i = 0; i < std::size(kTapLists); ++i) {
    // SetCurSel returns a negative value for an index outside the list; the first entry is then
    // shown, while the stored setting stays as it was.
    if (m_tapLists[i].SetCurSel(settings.*kTapLists[i].setting) < 0) m_tapLists[i].SetCurSel(0);
  }
  SelectFont(m_itemFont, settings.m_strItemFontName);
  SelectFont(m_noteFont, settings.m_strNoteFontName);
  SelectSize(m_itemSize, settings.m_nItemFontSize);
  SelectSize(m_noteSize, settings.m_nNoteFontSize);

  // Clearing the selection lets the tests below tell whether the default file was found in the
  // list.
  m_dataFile.SetCurSel(-1);
  if (!settings.m_strDefDataFile.IsEmpty()) {
    for (int i = 0; i < m_dataFile.GetCount(); ++i) {
      CString entry;
      m_dataFile.GetLBText(i, entry);
      if (entry.CompareNoCase(settings.m_strDefDataFile) != 0) continue;
      m_dataFile.SetCurSel(i);
      // The match ignores case, so the setting takes over the spelling used in the list.
      settings.m_strDefDataFile = entry;
      break;
    }
  }
  if (m_dataFile.GetCurSel() < 0)
    m_dataFile.SetCurSel(m_dataFile.FindStringExact(-1, settings.m_bOpenLastUsed ? m_strLastUsed : m_strPrompt));
  if (m_dataFile.GetCurSel() < 0) m_dataFile.SetCurSel(0);
  // The samples come last because they take their heights from the sizes selected above.
  UpdateSample(TRUE);
  UpdateSample(FALSE);
}

// The rows below close up: the next row takes the place of the hidden one.
void CPnlOptionsGeneral::HideRecurrenceRow() {
  const RECT label = dialog_layout::ChildRect(*this, IDC_GENERAL_RECUR_TAP_LABEL);
  const RECT list = dialog_layout::ChildRect(*this, IDC_GENERAL_TODO_RECUR_TAP);
  const int top = std::min(label.top, list.top);
  const int bottom = std::max(label.bottom, list.bottom);
  ::ShowWindow(::GetDlgItem(m_hWnd, IDC_GENERAL_RECUR_TAP_LABEL), SW_HIDE);
  ::ShowWindow(::GetDlgItem(m_hWnd, IDC_GENERAL_TODO_RECUR_TAP), SW_HIDE);
  int next = INT_MAX;
  std::vector<std::pair<HWND, RECT>> below;
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    RECT rc{};
    ::GetWindowRect(child, &rc);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(&rc), 2);
    // Whatever starts at or above the hidden row's top stays put. Anything lower is gathered
    // before a single window moves, since the distance is known only after the whole pass.
    if (rc.top <= top) continue;
    below.emplace_back(child, rc);
    if (rc.top >= bottom) next = std::min<int>(next, rc.top);
  }
  // Nothing starts below the hidden row, so there is no gap to close. Otherwise all gathered
  // windows move up by next - top: with a row from 100 to 140 and the next one at 150, that one
  // goes to 100 and one at 200 goes to 150.
  if (next == INT_MAX) return;
  for (const auto& [child, rc] : below)
    ::SetWindowPos(child, nullptr, rc.left, rc.top - (next - top), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Takes the height from the size list but passes no font name to the settings' create functions,
// so the font handlers store the new name before they call this.
void CPnlOptionsGeneral::UpdateSample(BOOL items) {
  CAppSettings& settings = GetAppContext().GetSettings();
  CMyComboBox& sizes = items ? m_itemSize : m_noteSize;
  const int selected = sizes.GetCurSel();
  const int height = selected < 0 ? 0 : static_cast<int>(static_cast<LONG_PTR>(sizes.GetItemData(selected)));
  CFont& font = items ? m_itemSampleFont : m_noteSampleFont;
  CMyStatic& sample = items ? m_itemSample : m_noteSample;
  font.DeleteObject();
  font.Attach(items ? settings.CreateItemFont(height) : settings.CreateNoteFont(height));
  dialog_layout::SetControlFont(sample, font);
}

void CPnlOptionsGeneral::OnCheckBox(UINT id) {
  CAppSettings& settings = GetAppContext().GetSettings();
  for (const CheckBox& box : kCheckBoxes) {
    if (box.id != static_cast<int>(id)) continue;
    settings.*box.setting = ::SendMessage(::GetDlgItem(m_hWnd, box.id), BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
  }
}

void CPnlOptionsGeneral::OnTapAction(UINT id) {
  CAppSettings& settings = GetAppContext().GetSettings();
  for (size_t i = 0; i < std::size(kTapLists); ++i) {
    if (kTapLists[i].id != static_cast<int>(id)) continue;
    const int selected = m_tapLists[i].GetCurSel();
    // With nothing selected the old action is kept rather than overwritten with -1.
    if (selected >= 0) settings.*kTapLists[i].setting = selected;
  }
}

void CPnlOptionsGeneral::OnItemFont() {
  m_itemFont.GetWindowText(GetAppContext().GetSettings().m_strItemFontName);
  UpdateSample(TRUE);
}

void CPnlOptionsGeneral::OnNoteFont() {
  m_noteFont.GetWindowText(GetAppContext().GetSettings().m_strNoteFontName);
  UpdateSample(FALSE);
}

void CPnlOptionsGeneral::OnItemSize() {
  // The setting receives the height in the entry's item data, not the point size that the list
  // displays.
  const int selected = m_itemSize.GetCurSel();
  if (selected >= 0)
    GetAppContext().GetSettings().m_nItemFontSize = static_cast<int>(static_cast<LONG_PTR>(m_itemSize.GetItemData(selected)));
  UpdateSample(TRUE);
}

void CPnlOptionsGeneral::OnNoteSize() {
  const int selected = m_noteSize.GetCurSel();
  if (selected >= 0)
    GetAppContext().GetSettings().m_nNoteFontSize = static_cast<int>(static_cast<LONG_PTR>(m_noteSize.GetItemData(selected)));
  UpdateSample(FALSE);
}

void CPnlOptionsGeneral::OnDataFile() {
  const int selected = m_dataFile.GetCurSel();
  if (selected < 0) return;
  CString text;
  m_dataFile.GetLBText(selected, text);
  CAppSettings& settings = GetAppContext().GetSettings();
  // The two fixed entries are recognised by their text, not by their position; any other entry is
  // taken as a file path.
  if (text == m_strPrompt) {
    settings.m_strDefDataFile.Empty();
    settings.m_bOpenLastUsed = 0;
  } else if (text == m_strLastUsed) {
    settings.m_bOpenLastUsed = 1;
  } else {
    settings.m_strDefDataFile = text;
    settings.m_bOpenLastUsed = 0;
  }
}

void CPnlOptionsGeneral::OnResetDefaults() {
  GetAppContext().GetSettings().ResetGeneralOptions();
  // Reloading selects the default entries and rebuilds both samples, since the reset itself
  // touches no control.
  LoadSettings();
}

void CPnlOptionsGeneral::LayOutChildren(int cx) {
  if (!m_bInitialized) return;
  const int width = cx - 2 * kMargin;
  for (const CheckBox& box : kCheckBoxes) dialog_layout::StretchRow(*this, box.id, kMargin, width);
  for (int id : {IDC_GENERAL_DATA_FILE, IDC_GENERAL_TODO_NOTE_TAP, IDC_GENERAL_TODO_DUE_TAP,
                 IDC_GENERAL_TODO_RECUR_TAP, IDC_GENERAL_TODO_REMINDER_TAP, IDC_GENERAL_PLACE_NOTE_TAP}) {
    // For a drop-down list the window height includes the opened list, so DropHeight is passed
    // instead of the height of the closed control.
    const RECT rc = dialog_layout::ChildRect(*this, id);
    ::SetWindowPos(::GetDlgItem(m_hWnd, id), nullptr, kMargin, rc.top, width, dialog_layout::DropHeight(),
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The font rows: the size at the row's end, the font up to it, the sample under both.
  const int right = cx - kMargin;
  for (auto [font, size, sample] : {std::tuple{IDC_GENERAL_ITEM_FONT, IDC_GENERAL_ITEM_SIZE, IDC_GENERAL_ITEM_SAMPLE},
                                    std::tuple{IDC_GENERAL_NOTE_FONT, IDC_GENERAL_NOTE_SIZE, IDC_GENERAL_NOTE_SAMPLE}}) {
    const RECT f = dialog_layout::ChildRect(*this, font), s = dialog_layout::ChildRect(*this, size);
    // Both rectangles are read before either list moves, so the old gap survives. With right at
    // 230, a font list from 10 to 170 and a size list from 180 to 220, the size list goes to 190
    // and the font list becomes 190 - 10 - 10 = 170 wide, ending at 180.
    const int sizeLeft = right - (s.right - s.left);
    ::SetWindowPos(::GetDlgItem(m_hWnd, size), nullptr, sizeLeft, s.top, s.right - s.left, dialog_layout::DropHeight(),
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(::GetDlgItem(m_hWnd, font), nullptr, f.left, f.top, sizeLeft - (s.left - f.right) - f.left,
                   dialog_layout::DropHeight(), SWP_NOZORDER | SWP_NOACTIVATE);
    dialog_layout::StretchRow(*this, sample, f.left, right - f.left);
  }
  // Headings and labels as wide as the row (the page's template is wider than a small screen).
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    TCHAR kind[16] = {};
    ::GetClassName(child, kind, 16);
    if (std::u16string_view(kind) != u"STATIC") continue;
    RECT rc{};
    ::GetWindowRect(child, &rc);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(&rc), 2);
    // This step only narrows: with right at 230, a label from 10 to 300 becomes 220 wide, and one
    // that ends at 200 keeps its width.
    if (rc.right > right)
      ::SetWindowPos(child, nullptr, 0, 0, right - rc.left, rc.bottom - rc.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}
