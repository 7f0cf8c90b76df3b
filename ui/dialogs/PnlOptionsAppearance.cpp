/*
 * Ties a column of display format panels to the application's settings by handing each panel
 * pointers to the fields it shows. The constructor makes the panel objects, and OnInitDialog
 * creates their windows, places the column and loads the values. Because the panels hold pointers,
 * a reset changes the settings underneath them and then only has to refresh the controls. The two
 * label check boxes go another way: they read and write the open file's configuration, and do
 * nothing when there is none.
 */
#include "ui/dialogs/PnlOptionsAppearance.h"

#include "app/AppContext.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/Window.h"
#include "resources/include/options.rh"
#include "storage/DatabaseConfig.h"
#include "ui/dialogs/DialogLayout.h"
#include "ui/dialogs/OptionsPageLayout.h"

namespace {

using options_layout::kMargin;
constexpr int kHeadingGap = 5;
constexpr int kPanelGap = 10;
// The order must match the panels built in the constructor: ArrangeColumn puts panel i under
// heading i, and GetPanel counts the same way. A swap in one list alone would put a panel under
// the wrong heading.
constexpr int kHeadingIds[CPnlOptionsAppearance::kCategoryCount] = {
    IDC_APPEARANCE_OVERDUE, IDC_APPEARANCE_NEAR_DUE, IDC_APPEARANCE_DUE,    IDC_APPEARANCE_COMPLETED,
    IDC_APPEARANCE_PROJECT, IDC_APPEARANCE_HIDDEN,   IDC_APPEARANCE_FOLDER};

int Height(const RECT& rc) { return rc.bottom - rc.top; }

}  // namespace

BEGIN_MESSAGE_MAP(CPnlOptionsAppearance, CScrollDialog)
  ON_BN_CLICKED(IDC_APPEARANCE_ICONS_RIGHT, &CPnlOptionsAppearance::OnIconsRight)
  ON_BN_CLICKED(IDC_APPEARANCE_VARIABLE_LABELS, &CPnlOptionsAppearance::OnVariableLabels)
  ON_BN_CLICKED(IDC_APPEARANCE_RESET, &CPnlOptionsAppearance::OnResetDefaults)
END_MESSAGE_MAP()

CPnlOptionsAppearance::CPnlOptionsAppearance(CWnd* pParent) : CScrollDialog(IDD_PNL_OPTIONS_APPEARANCE, pParent) {
  CAppSettings& s = GetAppContext().GetSettings();
  // Per category: draw due label, underline, strikethrough, bold, due, item and back colour.
  auto panel = [this](BOOL* label, BOOL* underline, BOOL* strike, BOOL* bold, COLORREF* due, COLORREF* item,
                      COLORREF* back) {
    return std::make_unique<CPnlDisplayFormat>(label, underline, strike, bold, due, item, back, this);
  };
  // A null pointer marks an attribute for which the category has no setting; the project row, for
  // example, passes only the item and back colours. The pointers lead into the application's
  // settings object, so that object must outlive the panels.
  m_panels = {
      panel(&s.m_bDrawOverDueText, &s.m_bUnderlineOverDueTasks, nullptr, nullptr, &s.m_crOverdueUnderlineColor,
            &s.m_crOverdueItemColor, &s.m_crOverdueBackColor),
      panel(&s.m_bDrawNearDueText, &s.m_bUnderlineNearDueTasks, nullptr, nullptr, &s.m_crNeardueUnderlineColor,
            &s.m_crNeardueItemColor, &s.m_crNeardueBackColor),
      panel(&s.m_bDrawDueText, &s.m_bUnderlineDueTasks, nullptr, nullptr, &s.m_crDueUnderlineColor,
            &s.m_crDueItemColor, &s.m_crDueBackColor),
      panel(&s.m_bDrawCompleteDueText, nullptr, &s.m_bStrikeoutCompleteTasks, nullptr, nullptr,
            &s.m_crCompleteItemColor, &s.m_crCompleteBackColor),
      panel(nullptr, nullptr, nullptr, nullptr, nullptr, &s.m_crProjectItemColor, &s.m_crProjectBackColor),
      panel(nullptr, nullptr, nullptr, nullptr, nullptr, &s.m_crHideInTodoItemColor, &s.m_crHideInTodoBackColor),
      panel(nullptr, nullptr, nullptr, &s.m_bFolderBold, nullptr, &s.m_crFolderItemColor, &s.m_crFolderBackColor),
  };
}

CPnlOptionsAppearance::~CPnlOptionsAppearance() = default;

void CPnlOptionsAppearance::DoDataExchange(CDataExchange* pDX) {
  CScrollDialog::DoDataExchange(pDX);
  for (int i = 0; i < kCategoryCount; ++i) DDX_Control(pDX, kHeadingIds[i], m_headings[i]);
  DDX_Control(pDX, IDC_APPEARANCE_ICONS_RIGHT, m_iconsRight);
  DDX_Control(pDX, IDC_APPEARANCE_VARIABLE_LABELS, m_variableLabels);
  DDX_Control(pDX, IDC_APPEARANCE_RESET, m_reset);
  DDX_Control(pDX, IDC_APPEARANCE_SPACER, m_spacer);
}

void CPnlOptionsAppearance::OnSetFont(CFont* pFont) {
  CScrollDialog::OnSetFont(pFont);
  // Windows sends a dialog WM_SETFONT before WM_INITDIALOG, so the bold font is ready when
  // OnInitDialog gives it to the headings.
  dialog_layout::CreateFontVariant(m_boldFont, pFont, FW_BOLD, FALSE);
}

BOOL CPnlOptionsAppearance::OnInitDialog() {
  CScrollDialog::OnInitDialog();
  if (m_boldFont.GetSafeHandle() != nullptr)
    for (CMyStatic& heading : m_headings) dialog_layout::SetControlFont(heading, m_boldFont);
  for (auto& panel : m_panels) {
    // A panel whose window cannot be created stays in the array without one, which is why the
    // later loops test GetSafeHwnd before using a panel.
    if (panel->Create(IDD_PNL_DISPLAY_FORMAT, this)) panel->ShowWindow(SW_SHOW);
  }
  RECT client{};
  GetClientRect(&client);
  // Called directly, since LayOutChildren does nothing until m_bInitialized is set at the end.
  ArrangeColumn(client.right);
  m_spacer.ShowWindow(SW_HIDE);
  LoadSettings();
  UpdateScrollRange();
  m_bReady = TRUE;
  m_bInitialized = TRUE;
  return TRUE;
}

void CPnlOptionsAppearance::LoadSettings() {
  for (auto& panel : m_panels) {
    if (panel->GetSafeHwnd() == nullptr) continue;
    panel->UpdateData(FALSE);
    panel->Invalidate();
  }
  if (CDatabaseConfig* config = GetAppContext().GetDatabaseConfig()) {
    // The box states the opposite of the stored switch: fixed labels on shows as unchecked, and
    // OnIconsRight negates it again when storing. With no file open both boxes keep their state.
    m_iconsRight.SetCheck(config->GetShowFixedLabels() ? BST_UNCHECKED : BST_CHECKED);
    m_variableLabels.SetCheck(config->GetShowFixedDueLabels() ? BST_UNCHECKED : BST_CHECKED);
  }
}

// One column from the top: each heading, its panel, then the two check
// boxes, "Reset Defaults" and the spacer under the last panel.
void CPnlOptionsAppearance::ArrangeColumn(int width) {
  const int rowWidth = width - 2 * kMargin;
  // The first heading's height sets the step for every heading: at 16 high, each panel starts 16 +
  // 5 = 21 below the top of its heading.
  const int headingStep = Height(dialog_layout::ChildRect(*this, kHeadingIds[0])) + kHeadingGap;
  int y = kMargin - ::GetScrollPos(m_hWnd, SB_VERT);  // the children move as the page scrolls
  for (int i = 0; i < kCategoryCount; ++i) {
    const RECT heading = dialog_layout::ChildRect(*this, kHeadingIds[i]);
    m_headings[i].SetWindowPos(nullptr, kMargin, y, rowWidth, Height(heading), SWP_NOZORDER | SWP_NOACTIVATE);
    y += headingStep;
    CPnlDisplayFormat& panel = *m_panels[i];
    // A panel without a window takes no room, so the next heading follows directly at the heading
    // step.
    if (panel.GetSafeHwnd() == nullptr) continue;
    RECT rc{};
    panel.GetWindowRect(&rc);
    panel.SetWindowPos(nullptr, kMargin, y, rowWidth, Height(rc), SWP_NOZORDER | SWP_NOACTIVATE);
    // A panel 60 high puts the next heading 70 below the panel's top.
    y += Height(rc) + kPanelGap;
  }
  // The check boxes as wide as the row; the button and the spacer keep their size.
  for (int id : {IDC_APPEARANCE_ICONS_RIGHT, IDC_APPEARANCE_VARIABLE_LABELS, IDC_APPEARANCE_RESET,
                 IDC_APPEARANCE_SPACER}) {
    const RECT rc = dialog_layout::ChildRect(*this, id);
    const bool check = id == IDC_APPEARANCE_ICONS_RIGHT || id == IDC_APPEARANCE_VARIABLE_LABELS;
    ::SetWindowPos(::GetDlgItem(m_hWnd, id), nullptr, kMargin, y, check ? rowWidth : rc.right - rc.left, Height(rc),
                   SWP_NOZORDER | SWP_NOACTIVATE);
    y += Height(rc) + kMargin;
  }
}

void CPnlOptionsAppearance::LayOutChildren(int cx) {
  // Sizes can arrive while the dialog is still being built, before the headings and panels have
  // windows to move.
  if (!m_bInitialized || m_panels[0]->GetSafeHwnd() == nullptr) return;
  ArrangeColumn(cx);
}

void CPnlOptionsAppearance::OnIconsRight() {
  if (CDatabaseConfig* config = GetAppContext().GetDatabaseConfig())
    config->SetShowFixedLabels(m_iconsRight.GetCheck() != BST_CHECKED);
}

void CPnlOptionsAppearance::OnVariableLabels() {
  if (CDatabaseConfig* config = GetAppContext().GetDatabaseConfig())
    config->SetShowFixedDueLabels(m_variableLabels.GetCheck() != BST_CHECKED);
}

void CPnlOptionsAppearance::OnResetDefaults() {
  // The values change in place behind the panels' pointers, so no panel has to be bound again;
  // UpdateData(FALSE) is enough to show them.
  GetAppContext().GetSettings().ResetColors();
  for (auto& panel : m_panels) {
    if (panel->GetSafeHwnd() == nullptr) continue;
    panel->UpdateData(FALSE);
    panel->Invalidate();
  }
  Invalidate();
  UpdateWindow();
}
