/*
 * Lets the user pick a colour from a grid of swatches or by typing red, green and blue values.
 * Every way of choosing ends in m_current, which OnPaint draws and OnOK hands out through m_cc.
 * The custom colours are edited in the private copy m_custom, so the caller's array changes only
 * on OK. OnSize works out the rectangles that both painting and tapping rely on, so it has to run
 * before either. ChooseColor is a thin wrapper that copies the caller's record into a CColorDialog
 * and runs it.
 */
#include "platform/gui/ColorDialog.h"

#include "platform/gui/FileDialog.h"
#include "platform/gui/FileDialogLayout.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/controls/ControlMessages.h"
#include "platform/gui/controls/ControlStyles.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/gui/gdi/PaintDC.h"
#include "platform/gui/gdi/Screen.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

constexpr int kRedId = 0x2C2, kGreenId = 0x2C3, kBlueId = 0x2C4;
constexpr int kRedLabel = 0x2C5, kGreenLabel = 0x2C6, kBlueLabel = 0x2C7;
constexpr int kAddId = 0x2C8;
constexpr int kCustomLabel = 0x2C9;
constexpr int kColumns = 8, kBasicRows = 6, kCustomRows = 2;

// Positions are left at 0 because OnSize places the controls by id; a control added here needs a
// place there too.
const platform::rc::DialogItemTemplate kItems[] = {
    {u"STATIC", u"Custom colors:", false, 0, kCustomLabel, WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 0, 0, 80, 10, 0},
    {u"STATIC", u"Red:", false, 0, kRedLabel, WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 0, 0, 30, 10, 0},
    {u"EDIT", u"", false, 0, kRedId, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_NUMBER, 0, 0, 0, 30, 12, 0},
    {u"STATIC", u"Green:", false, 0, kGreenLabel, WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 0, 0, 30, 10, 0},
    {u"EDIT", u"", false, 0, kGreenId, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_NUMBER, 0, 0, 0, 30, 12, 0},
    {u"STATIC", u"Blue:", false, 0, kBlueLabel, WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 0, 0, 30, 10, 0},
    {u"EDIT", u"", false, 0, kBlueId, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_NUMBER, 0, 0, 0, 30, 12, 0},
    {u"BUTTON", u"Add to Custom Colors", false, 0, kAddId, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 100, 14, 0},
    {u"BUTTON", u"OK", false, 0, IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 0, 40, 14, 0},
    {u"BUTTON", u"Cancel", false, 0, IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 40, 14, 0},
};

const platform::rc::DialogTemplate kTemplate = {
    0, false, WS_POPUP | WS_CAPTION | DS_SETFONT | DS_MODALFRAME, 0, 0, 0, 160, 200, 0, u"Color", 0, u"", 8, 0, false, 0,
    u"Tahoma", kItems, sizeof(kItems) / sizeof(kItems[0])};

// The basic colours: eight hues in five shades, light to dark, and a row of greys.
COLORREF BasicColor(int index) {
  // One hue per column, so the count must stay equal to kColumns.
  static const COLORREF hues[kColumns] = {RGB(255, 0, 0),   RGB(255, 128, 0), RGB(255, 255, 0), RGB(0, 192, 0),
                                          RGB(0, 192, 192), RGB(0, 0, 255),   RGB(128, 0, 192), RGB(255, 0, 255)};
  int row = index / kColumns, column = index % kColumns;
  if (row == kBasicRows - 1) {
    // The greys run from white to black: column 0 gives 255, column 1 gives 255 - 36 = 219, column
    // 7 gives 0.
    int v = 255 - column * 255 / (kColumns - 1);
    return RGB(v, v, v);
  }
  COLORREF c = hues[column];
  int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  // Rows 0 and 1 mix in white, row 2 is the hue, rows 3 and 4 mix in black.
  static const int mix[5] = {60, 30, 0, -30, -60};
  // The grey row has already returned, so row is 0 to 4 here and stays inside mix; index must be 0
  // to 47.
  int m = mix[row];
  // A positive m moves each channel that percentage of the way to 255, a negative one scales it
  // down. Red in row 1 (m = 30) becomes RGB(255, 76, 76), in row 4 (m = -60) RGB(102, 0, 0).
  auto shade = [m](int v) { return m >= 0 ? v + (255 - v) * m / 100 : v * (100 + m) / 100; };
  return RGB(shade(r), shade(g), shade(b));
}

RECT Cell(const RECT& area, int rows, int index) {
  if (index < 0 || index >= rows * kColumns) return {};
  int gap = platform::gdi::ScalePixels(2);
  // Gaps lie between cells only, and division leaves spare pixels at the right. With a width of
  // 200 and a gap of 2, w is (200 - 14) / 8 = 23, and column 3 starts 75 pixels in.
  int w = (area.right - area.left - (kColumns - 1) * gap) / kColumns;
  int h = (area.bottom - area.top - (rows - 1) * gap) / rows;
  int x = area.left + (index % kColumns) * (w + gap), y = area.top + (index / kColumns) * (h + gap);
  return {x, y, x + w, y + h};
}

// Shared by all dialogs that keep the default pointer, so colours added in one and confirmed with
// OK appear in the next.
COLORREF g_savedCustom[16] = {RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                              RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                              RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                              RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)};

}  // namespace

IMPLEMENT_DYNAMIC(CColorDialog, CDialog)

BEGIN_MESSAGE_MAP(CColorDialog, CDialog)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_EN_CHANGE(kRedId, &CColorDialog::OnValueChange)
ON_EN_CHANGE(kGreenId, &CColorDialog::OnValueChange)
ON_EN_CHANGE(kBlueId, &CColorDialog::OnValueChange)
ON_BN_CLICKED(kAddId, &CColorDialog::OnAddCustom)
ON_MESSAGE(platform::gui::kAskHookMessage, &CColorDialog::OnAskHook)
END_MESSAGE_MAP()

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd) : CDialog(0, pParentWnd), m_cc{} {
  m_cc.lStructSize = sizeof(m_cc);
  m_cc.hwndOwner = pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr;
  m_cc.rgbResult = clrInit;
  // Black (0) does not set the flag, but the result is the same: OnInitDialog starts from 0 when
  // the flag is missing.
  m_cc.Flags = dwFlags | (clrInit ? CC_RGBINIT : 0);
  m_cc.lpCustColors = g_savedCustom;
}

CColorDialog::~CColorDialog() = default;

COLORREF* CColorDialog::GetSavedCustomColors() { return g_savedCustom; }

INT_PTR CColorDialog::DoModal() {
  // ChooseColor fills m_cc after construction, so the owner may be known only from the record by
  // now.
  if (!m_pParentWnd && m_cc.hwndOwner) m_pParentWnd = CWnd::FromHandle(m_cc.hwndOwner);
  platform::controls::RegisterControlClasses();
  m_lpDialogTemplate = &kTemplate;
  INT_PTR result = CDialog::DoModal();
  // Folds the -1 of a dialog that could not be made, or that WM_QUIT ended, into IDCANCEL.
  return result == IDOK ? IDOK : IDCANCEL;
}

RECT CColorDialog::CellRect(BOOL bCustom, int index) const {
  return bCustom ? Cell(m_customArea, kCustomRows, index) : Cell(m_basicArea, kBasicRows, index);
}

BOOL CColorDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // With a null array the custom cells keep their initial 0, which is black.
  if (m_cc.lpCustColors) std::copy_n(m_cc.lpCustColors, 16, m_custom);
  platform::gui::FillScreen(m_hWnd);
  // The arguments are ignored, as the layout measures the window itself; calling it here sets the
  // cell areas before anything is drawn.
  OnSize(0, 0, 0);
  SetCurrent((m_cc.Flags & CC_RGBINIT) ? m_cc.rgbResult : 0);
  // Posted rather than sent, so the hook is asked only after initialisation has returned and
  // messages are being dispatched.
  PostMessage(platform::gui::kAskHookMessage);
  return TRUE;
}

void CColorDialog::OnSize(UINT, int, int) {
  platform::gui::DialogLayout layout(m_hWnd);
  // The cells take what the four rows of controls and the buttons leave.
  int fixed = 4 * (layout.RowHeight() + layout.Margin()) + layout.ButtonHeight() + 3 * layout.Margin();
  // The tightest limit wins: a width of 240 allows 30, 200 spare pixels over 8 rows allow 25, and
  // the cap is 26 before scaling, so cell is 25 at a scale of one. This is the row pitch; Cell
  // takes the gaps out of it.
  int cell = std::min({layout.Width() / kColumns, (layout.Remaining() - fixed) / (kBasicRows + kCustomRows),
                       platform::gdi::ScalePixels(26)});
  // Keeps the areas from getting zero or negative heights when the controls need more room than
  // there is.
  cell = std::max(cell, 4);
  m_basicArea = layout.Take(cell * kBasicRows);
  layout.FullRow(kCustomLabel);
  m_customArea = layout.Take(cell * kCustomRows);
  layout.LabelledColumns({{kRedLabel, kRedId}, {kGreenLabel, kGreenId}, {kBlueLabel, kBlueId}});
  RECT row = layout.Take(layout.RowHeight());
  m_preview = row;
  m_preview.right = row.left + (row.right - row.left) / 3;
  layout.Place(kAddId, {m_preview.right + layout.Margin(), row.top, row.right, row.bottom});
  layout.ButtonRowAndFill(0, {IDOK, IDCANCEL});
  Invalidate();
}

void CColorDialog::OnPaint() {
  CPaintDC dc(this);
  auto swatch = [&](const RECT& rc, COLORREF color, bool chosen) {
    if (::IsRectEmpty(&rc)) return;
    dc.FillSolidRect(&rc, color);
    dc.Draw3dRect(&rc, RGB(0, 0, 0), RGB(0, 0, 0));
    if (chosen) {  // a frame in the highlight colour, inside the cell's black one
      RECT inner = rc;
      for (int i = 0; i < 2; ++i) {
        ::InflateRect(&inner, -1, -1);
        dc.Draw3dRect(&inner, ::GetSysColor(COLOR_HIGHLIGHT), ::GetSysColor(COLOR_HIGHLIGHT));
      }
    }
  };
  // Basic cells are marked by colour, so typed values that match one mark it as well. Custom cells
  // are marked by index, since several may hold the same colour.
  for (int i = 0; i < kColumns * kBasicRows; ++i) swatch(CellRect(FALSE, i), BasicColor(i), BasicColor(i) == m_current);
  for (int i = 0; i < kColumns * kCustomRows; ++i) swatch(CellRect(TRUE, i), m_custom[i], i == m_nextCustom);
  swatch(m_preview, m_current, false);
}

void CColorDialog::OnLButtonDown(UINT, CPoint point) {
  for (int i = 0; i < kColumns * kBasicRows; ++i) {
    RECT rc = CellRect(FALSE, i);
    if (::PtInRect(&rc, point)) return SetCurrent(BasicColor(i));
  }
  for (int i = 0; i < kColumns * kCustomRows; ++i) {
    RECT rc = CellRect(TRUE, i);
    if (::PtInRect(&rc, point)) {
      // A tapped custom cell is also where the next added colour goes; tapping a basic cell leaves
      // that target alone.
      m_nextCustom = i;
      return SetCurrent(m_custom[i]);
    }
  }
}

void CColorDialog::SetCurrent(COLORREF color) {
  // A system colour (index with the flag) is chosen as what it looks like now.
  if (color != CLR_INVALID && (color & SYS_COLOR_INDEX_FLAG)) color = ::GetSysColor(static_cast<int>(color & 0xFF));
  // Drops the top byte so that the value compares equal to what RGB() builds in OnPaint.
  m_current = color & 0x00FFFFFF;
  // Setting a field sends EN_CHANGE back into OnValueChange. Without this flag, going from (10,
  // 20, 30) to (200, 100, 50) would reset m_current to (200, 20, 30) after the first call, and the
  // next one would write 20 for green.
  m_syncing = true;
  SetDlgItemInt(kRedId, GetRValue(m_current), FALSE);
  SetDlgItemInt(kGreenId, GetGValue(m_current), FALSE);
  SetDlgItemInt(kBlueId, GetBValue(m_current), FALSE);
  m_syncing = false;
  Invalidate(FALSE);
}

void CColorDialog::OnValueChange() {
  if (m_syncing) return;
  // An empty field counts as 0 and 300 counts as 255; the text in the field is not rewritten.
  auto value = [this](int id) { return static_cast<int>(std::min<UINT>(GetDlgItemInt(id, nullptr, FALSE), 255)); };
  m_current = RGB(value(kRedId), value(kGreenId), value(kBlueId));
  Invalidate(FALSE);
}

void CColorDialog::OnAddCustom() {
  m_custom[m_nextCustom] = m_current;
  // Moves on after each addition and wraps from cell 15 to 0, overwriting the oldest additions.
  m_nextCustom = (m_nextCustom + 1) % 16;
  Invalidate(FALSE);
}

// Replaces the base version, as no members are bound through DoDataExchange. The results must be
// in m_cc before the dialog ends.
void CColorDialog::OnOK() {
  m_cc.rgbResult = m_current;
  if (m_cc.lpCustColors) std::copy_n(m_custom, 16, m_cc.lpCustColors);
  EndDialog(IDOK);
}

LRESULT CColorDialog::OnAskHook(WPARAM, LPARAM) {
  CString caption;
  GetWindowText(caption);
  platform::DialogQuestion question{platform::DialogKind::kColor, m_hWnd, caption.GetString(), u"", 0};
  auto answer = platform::controls::AskAutoAnswer(question);
  // Asking the hook may run code that closes this dialog, so its window is checked again. Without
  // an answer the dialog stays open for the user.
  if (!answer || !m_hWnd || platform::gui::IsDialogEnded(m_hWnd, nullptr)) return 0;
  if (answer->button == IDCANCEL) {
    OnCancel();
    return 0;
  }
  // Goes through SetCurrent so that a system colour is resolved before OnOK stores m_current.
  SetCurrent(answer->color);
  OnOK();
  return 0;
}

BOOL ChooseColor(LPCHOOSECOLOR cc) {
  if (!cc || cc->lStructSize < sizeof(CHOOSECOLOR)) {
    platform::gui::SetCommonDialogError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  // Clears an earlier error, so a plain cancel is not taken for a failure.
  platform::gui::SetCommonDialogError(0);
  CColorDialog dialog;
  // Overwrites everything the constructor set, including the default custom colour array and the
  // flags.
  dialog.m_cc = *cc;
  BOOL ok = dialog.DoModal() == IDOK;
  // Only the colour needs copying back; OnOK has already written the custom colours through the
  // caller's own pointer.
  if (ok) cc->rgbResult = dialog.m_cc.rgbResult;
  return ok;
}
