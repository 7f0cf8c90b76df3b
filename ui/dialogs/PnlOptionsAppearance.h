// CPnlOptionsAppearance: the "Appearance" page of the options dialog. One
// display format panel per kind of task row (overdue, near due, with a due
// date, completed, project, hidden from the to-do list, folder), each under
// its bold heading, edits the device-wide colours and switches in place; two
// check boxes edit the open file's label switches (SHOWFIXEDLABELS and
// SHOWFIXEDDUELABELS, shown negated); "Reset Defaults" gives the colours and
// switches their defaults (not the file's two switches). It saves nothing:
// the options dialog stores the settings on OK.
//
// The page arranges its column once, at its first size; later sizes (a
// turned screen) leave the column as it is and scroll it.
//
// Thread rules: the user-interface thread.
#pragma once

#include "platform/gui/gdi/Font.h"
#include "ui/dialogs/PnlDisplayFormat.h"
#include "ui/pages/MyButton.h"
#include "ui/pages/MyStatic.h"
#include "ui/pages/ScrollDialog.h"

#include <array>
#include <memory>

class CPnlOptionsAppearance : public CScrollDialog {
 public:
  static constexpr int kCategoryCount = 7;

  explicit CPnlOptionsAppearance(CWnd* pParent);
  ~CPnlOptionsAppearance() override;

  // The panel of category `index`, in the order of the headings.
  CPnlDisplayFormat& GetPanel(int index) { return *m_panels[index]; }
  // Puts the settings into the controls: the panels' and the file's two switches.
  void LoadSettings();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnSetFont(CFont* pFont) override;

  void LayOutChildren(int cx) override;
  afx_msg void OnIconsRight();
  afx_msg void OnVariableLabels();
  afx_msg void OnResetDefaults();

  DECLARE_MESSAGE_MAP()

 private:
  void ArrangeColumn(int width);

  std::array<CMyStatic, kCategoryCount> m_headings;
  std::array<std::unique_ptr<CPnlDisplayFormat>, kCategoryCount> m_panels;
  CMyButton m_iconsRight;
  CMyButton m_variableLabels;
  CMyButton m_reset;
  CMyStatic m_spacer;
  CFont m_boldFont;
  BOOL m_bInitialized = FALSE;
};
