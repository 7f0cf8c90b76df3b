// CPnlOptionsTodoList: the "To-Do List Options" page of the options dialog.
// It edits how the open file's computed to-do list orders its tasks:
// hierarchical priority or the computed score (SORT_TYPE), the score's method
// (COMPUTEDSORTPRIORITY) and weights (DDW, SDW, WDW on sliders 0..6000 in
// thousandths), the overdue boost and whether dependencies are ignored.
// Every change goes into the file's settings at once; the options dialog
// stores them on OK. The "Reset all tasks" link is the one thing that acts at
// once: after a question it sets every task's importance and urgency back to
// normal and saves the tasks (no undo step: the question says so).
//
// Thread rules: the user-interface thread.
#pragma once

#include "platform/gui/gdi/Font.h"
#include "ui/pages/MyButton.h"
#include "ui/pages/MyComboBox.h"
#include "ui/pages/MySliderCtrl.h"
#include "ui/pages/MyStatic.h"
#include "ui/pages/ScrollDialog.h"

class CPnlOptionsTodoList : public CScrollDialog {
 public:
  static constexpr int kWeightScale = 1000;  // slider positions per unit of weight
  static constexpr int kSliderMax = 6000;

  explicit CPnlOptionsTodoList(CWnd* pParent);
  ~CPnlOptionsTodoList() override;

  // Puts the file's settings into the controls and updates the enabled states.
  void LoadSettings();
  // The score's controls are enabled only while "Computed Score Priority" is chosen.
  void UpdateControlStates();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnSetFont(CFont* pFont) override;

  void LayOutChildren(int cx) override;
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnHierarchical();
  afx_msg void OnComputed();
  afx_msg void OnMethodChange();
  afx_msg void OnOverdueBoost();
  afx_msg void OnIgnoreDependencies();
  afx_msg void OnRestoreDefault();
  afx_msg void OnResetTasks();

  DECLARE_MESSAGE_MAP()

 private:
  CMyStatic m_title;
  CMyButton m_hierarchical;
  CMyStatic m_hierarchicalNote;
  CMyButton m_computed;
  CMyStatic m_computedNote;
  CMyStatic m_methodLabel;
  CMyComboBox m_method;
  CMyButton m_weights;
  CMyStatic m_dueLabel;
  CMySliderCtrl m_dueWeight;
  CMyStatic m_startLabel;
  CMySliderCtrl m_startWeight;
  CMyStatic m_goalLabel;
  CMySliderCtrl m_goalWeight;
  CMyButton m_overdueBoost;
  CMyButton m_restore;
  CMyStatic m_resetTasks;
  CMyButton m_ignoreDependencies;

  CFont m_boldFont;
  CFont m_plainFont;
  BOOL m_bInitialized = FALSE;
};
