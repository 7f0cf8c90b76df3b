#include "ui/dialogs/PnlDisplayFormat.h"

#include "app/AppContext.h"
#include "platform/base/Locale.h"
#include "platform/base/OleDateTime.h"
#include "platform/gui/ColorDialog.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/Window.h"
#include "platform/gui/gdi/DC.h"
#include "platform/gui/gdi/Font.h"
#include "platform/gui/gdi/PaintDC.h"
#include "platform/gui/gdi/Pen.h"
#include "platform/gui/gdi/ScopedSelect.h"
#include "resources/include/options.rh"
#include "storage/CommonHelpers.h"
#include "ui/dialogs/DialogLayout.h"

#include <algorithm>

namespace {

constexpr int kPreviewInset = 10;
constexpr int kTextIndent = 10;
constexpr int kLabelGap = 15;
constexpr int kPreviewLabelCorner = 5;
constexpr COLORREF kPreviewWhite = RGB(255, 255, 255);
constexpr LONG kBoldSampleWeight = 600;

COLORREF SysColor(int index) { return static_cast<COLORREF>(GetSysColor(index)); }

}  // namespace

BEGIN_MESSAGE_MAP(CPnlDisplayFormat, CMyDialog)
  ON_BN_CLICKED(IDC_FORMAT_UNDERLINE, &CPnlDisplayFormat::OnSwitch)
  ON_BN_CLICKED(IDC_FORMAT_DUE_LABEL, &CPnlDisplayFormat::OnSwitch)
  ON_BN_CLICKED(IDC_FORMAT_STRIKEOUT, &CPnlDisplayFormat::OnSwitch)
  ON_BN_CLICKED(IDC_FORMAT_BOLD, &CPnlDisplayFormat::OnSwitch)
  ON_BN_CLICKED(IDC_FORMAT_DUE_COLOR, &CPnlDisplayFormat::OnDueColor)
  ON_BN_CLICKED(IDC_FORMAT_ITEM_COLOR, &CPnlDisplayFormat::OnItemColor)
  ON_BN_CLICKED(IDC_FORMAT_BACK_COLOR, &CPnlDisplayFormat::OnBackColor)
  ON_WM_PAINT()
END_MESSAGE_MAP()

CPnlDisplayFormat::CPnlDisplayFormat(BOOL* drawDueLabel, BOOL* underline, BOOL* strikethrough, BOOL* bold,
                                     COLORREF* dueColor, COLORREF* itemColor, COLORREF* backColor, CWnd* pParent)
    : CMyDialog(IDD_PNL_DISPLAY_FORMAT, pParent),
      m_pDrawDueLabel(drawDueLabel),
      m_pUnderline(underline),
      m_pStrikethrough(strikethrough),
      m_pBold(bold),
      m_pDueColor(dueColor),
      m_pItemColor(itemColor),
      m_pBackColor(backColor),
      m_nPreviewHeight(IsVGAScreen() ? 40 : 26) {
  m_bFullScreen = FALSE;
  m_strSample.LoadString(IDS_SAMPLE_ITEM);
  SYSTEMTIME today{};
  COleDateTime now = COleDateTime::GetCurrentTime();
  COleDateTime(now.GetYear(), now.GetMonth(), now.GetDay(), 0, 0, 0).GetAsSystemTime(today);
  TCHAR text[64] = {};
  if (GetDateFormat(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &today, nullptr, text, 64) > 0) m_strDate = text;
}

CPnlDisplayFormat::~CPnlDisplayFormat() = default;

void CPnlDisplayFormat::DoDataExchange(CDataExchange* pDX) {
  CMyDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_FORMAT_UNDERLINE, m_underline);
  DDX_Control(pDX, IDC_FORMAT_STRIKEOUT, m_strikethrough);
  DDX_Control(pDX, IDC_FORMAT_DUE_LABEL, m_dueLabel);
  DDX_Control(pDX, IDC_FORMAT_BOLD, m_bold);
  DDX_Control(pDX, IDC_FORMAT_DUE_COLOR, m_dueColor);
  DDX_Control(pDX, IDC_FORMAT_ITEM_COLOR, m_itemColor);
  DDX_Control(pDX, IDC_FORMAT_BACK_COLOR, m_backColor);
  if (m_pUnderline != nullptr) DDX_Check(pDX, IDC_FORMAT_UNDERLINE, *m_pUnderline);
  if (m_pStrikethrough != nullptr) DDX_Check(pDX, IDC_FORMAT_STRIKEOUT, *m_pStrikethrough);
  if (m_pDrawDueLabel != nullptr) DDX_Check(pDX, IDC_FORMAT_DUE_LABEL, *m_pDrawDueLabel);
  if (m_pBold != nullptr) DDX_Check(pDX, IDC_FORMAT_BOLD, *m_pBold);
}

void CPnlDisplayFormat::RemoveRow(int id, int rowStep, int& shrink) {
  const RECT row = dialog_layout::ChildRect(*this, id);
  ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    RECT rc{};
    ::GetWindowRect(child, &rc);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(&rc), 2);
    if (rc.top >= row.bottom)
      ::SetWindowPos(child, nullptr, rc.left, rc.top + rowStep, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  shrink += rowStep;
}

BOOL CPnlDisplayFormat::OnInitDialog() {
  CMyDialog::OnInitDialog();
  const int rowStep = dialog_layout::ChildRect(*this, IDC_FORMAT_UNDERLINE).top -
                      dialog_layout::ChildRect(*this, IDC_FORMAT_STRIKEOUT).top;
  int shrink = 0;
  if (m_pUnderline == nullptr) RemoveRow(IDC_FORMAT_UNDERLINE, rowStep, shrink);
  if (m_pStrikethrough == nullptr) RemoveRow(IDC_FORMAT_STRIKEOUT, rowStep, shrink);
  if (m_pDrawDueLabel == nullptr) RemoveRow(IDC_FORMAT_DUE_LABEL, rowStep, shrink);
  if (m_pBold == nullptr) RemoveRow(IDC_FORMAT_BOLD, rowStep, shrink);
  // Missing colours: the buttons to their right close up from the left.
  auto moveTo = [](CMyButton& button, const RECT& place) {
    button.SetWindowPos(nullptr, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  };
  if (m_pDueColor == nullptr) {
    const RECT due = dialog_layout::ChildRect(*this, IDC_FORMAT_DUE_COLOR);
    const RECT item = dialog_layout::ChildRect(*this, IDC_FORMAT_ITEM_COLOR);
    moveTo(m_backColor, item);
    moveTo(m_itemColor, due);
    m_dueColor.ShowWindow(SW_HIDE);
  }
  if (m_pItemColor == nullptr) {
    moveTo(m_backColor, dialog_layout::ChildRect(*this, IDC_FORMAT_ITEM_COLOR));
    m_itemColor.ShowWindow(SW_HIDE);
  }
  if (m_pBackColor == nullptr) m_backColor.ShowWindow(SW_HIDE);
  if (shrink != 0) {
    RECT rc{};
    GetWindowRect(&rc);
    SetWindowPos(nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top + shrink,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return TRUE;
}

void CPnlDisplayFormat::OnSwitch() {
  UpdateData(TRUE);
  RedrawPreview();
}

void CPnlDisplayFormat::ChooseColor(COLORREF* color) {
  if (color == nullptr) return;
  CColorDialog dialog(*color, CC_RGBINIT | CC_ANYCOLOR, this);
  dialog.m_cc.lpCustColors = GetAppContext().GetSettings().m_customColors;
  if (dialog.DoModal() != IDOK) return;
  *color = dialog.GetColor();
  OnSwitch();
}

void CPnlDisplayFormat::OnDueColor() { ChooseColor(m_pDueColor); }
void CPnlDisplayFormat::OnItemColor() { ChooseColor(m_pItemColor); }
void CPnlDisplayFormat::OnBackColor() { ChooseColor(m_pBackColor); }

RECT CPnlDisplayFormat::PreviewRect() const {
  RECT client{};
  GetClientRect(&client);
  return RECT{client.left + kPreviewInset, client.bottom - m_nPreviewHeight, client.right - kPreviewInset,
              client.bottom};
}

void CPnlDisplayFormat::RedrawPreview() {
  const RECT band = PreviewRect();
  InvalidateRect(&band, TRUE);
}

void CPnlDisplayFormat::OnPaint() {
  CPaintDC dc(m_hWnd);
  if (m_backColor.GetSafeHwnd() == nullptr) return;
  const COLORREF text = m_pItemColor != nullptr ? *m_pItemColor : SysColor(COLOR_WINDOWTEXT);
  const COLORREF back = m_pBackColor != nullptr ? *m_pBackColor : SysColor(COLOR_WINDOW);
  const RECT band = PreviewRect();
  {
    CPen edge(PS_SOLID, 1, SysColor(COLOR_WINDOWTEXT));
    CBrush fill;
    fill.CreateSolidBrush(back);
    platform::gui::ScopedSelect pen(dc, &edge);
    platform::gui::ScopedSelect brush(dc, &fill);
    dc.Rectangle(&band);
  }

  CFont bold;
  CFont* font = CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
  if (m_pBold != nullptr && *m_pBold && dialog_layout::CreateFontVariant(bold, font, kBoldSampleWeight, FALSE))
    font = &bold;
  platform::gui::ScopedSelect selectFont(dc, font);
  const CSize extent = dc.GetTextExtent(m_strSample);
  const int middle = (band.top + band.bottom) / 2;
  RECT sample{band.left + kTextIndent, middle - extent.cy / 2, band.left + kTextIndent + extent.cx,
              middle - extent.cy / 2 + extent.cy};
  dc.SetTextColor(text);
  dc.SetBkColor(back);
  dc.SetBkMode(OPAQUE);
  dc.DrawText(m_strSample, &sample, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (m_pStrikethrough != nullptr && *m_pStrikethrough) {
    CPen strike(PS_SOLID, 1, text);
    platform::gui::ScopedSelect pen(dc, &strike);
    dc.MoveTo(sample.left, (sample.top + sample.bottom) / 2);
    dc.LineTo(sample.right, (sample.top + sample.bottom) / 2);
  }
  if (m_pDueColor != nullptr) {
    if (m_pUnderline != nullptr && *m_pUnderline) {
      CPen dashed(PS_DASH, 1, *m_pDueColor);
      platform::gui::ScopedSelect pen(dc, &dashed);
      dc.MoveTo(sample.left, sample.bottom);
      dc.LineTo(sample.right, sample.bottom);
    }
    if (m_pDrawDueLabel != nullptr && *m_pDrawDueLabel) {
      // At least as wide as the date it shows: the locale's year may have four digits.
      const int width = std::max<int>(IsVGAScreen() ? 110 : 70, dc.GetTextExtent(m_strDate).cx + 2 * kPreviewLabelCorner);
      const int height = m_nPreviewHeight - 10;
      RECT label{sample.right + kLabelGap, middle - height / 2, sample.right + kLabelGap + width,
                 middle - height / 2 + height};
      {
        CPen edge(PS_SOLID, 1, SysColor(COLOR_WINDOW));
        CBrush fill;
        fill.CreateSolidBrush(*m_pDueColor);
        platform::gui::ScopedSelect pen(dc, &edge);
        platform::gui::ScopedSelect brush(dc, &fill);
        dc.RoundRect(label.left, label.top, label.right, label.bottom, kPreviewLabelCorner, kPreviewLabelCorner);
      }
      const int saved = dc.SaveDC();
      dc.IntersectClipRect(&label);
      dc.SetTextColor(kPreviewWhite);
      dc.SetBkMode(TRANSPARENT);
      dc.DrawText(m_strDate, &label, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
      dc.RestoreDC(saved);
    }
  }
}
