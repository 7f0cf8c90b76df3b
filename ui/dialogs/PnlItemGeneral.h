// CPnlItemGeneral: the "General" page of the Task Properties dialog. It edits
// the task it is given, in memory and at once: importance for the parent and
// urgency (sliders 0..200 with a coloured word), "Folder" (hidden in the
// to-do list; a completed task ticked as a folder is shown uncompleted until
// the tick goes again), "Hide the branch in To-Do", "Complete subtasks in
// order" and the period the task is a goal for. It saves nothing: the host
// reads IsModified and IsGoalChanged and writes the task.
//
// How a host uses it: construct it as a member; create its window from
// IDD_PNL_ITEM_GENERAL as a hidden child of the page area (a tab control's
// client area in the Task Properties dialog); SetItem(task) for every task
// shown; show it as its page; it stretches its rows to the width it is given
// and scrolls when it is taller than its page. The urgency slider shows only
// while the file orders its to-do list by computed priority (SORT_TYPE 1);
// otherwise a hint takes its place.
//
// Thread rules: the user-interface thread.
#pragma once

#include "platform/gui/gdi/Font.h"
#include "ui/dialogs/ValueWords.h"
#include "ui/pages/MyButton.h"
#include "ui/pages/MyComboBox.h"
#include "ui/pages/MySliderCtrl.h"
#include "ui/pages/MyStatic.h"
#include "ui/pages/ScrollDialog.h"

class CTodoItem;

class CPnlItemGeneral : public CScrollDialog {
 public:
  explicit CPnlItemGeneral(CWnd* pParent);
  ~CPnlItemGeneral() override;

  // The task to edit (may be null); clears the modified flag, keeps the goal-changed flag.
  void SetItem(CTodoItem* task);
  BOOL IsModified() const { return m_bModified; }
  // Once set, stays set for the panel's life, so that every save of the
  // dialog marks the outline's Goals view for a rebuild.
  BOOL IsGoalChanged() const { return m_bGoalChanged; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnSetFont(CFont* pFont) override;

  void LayOutChildren(int cx) override;
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnInOrder();
  afx_msg void OnGoalChange();
  afx_msg void OnFolder();
  afx_msg void OnHideBranch();

  DECLARE_MESSAGE_MAP()

 private:
  void ShowWord(CMyStatic& word, int wordIndex);
  static int SliderValue(UINT nSBCode, UINT nPos, const CMySliderCtrl& slider);

  CMyStatic m_importanceLabel;
  CMySliderCtrl m_importance;
  CMyStatic m_importanceWord;
  CMyStatic m_urgencyLabel;
  CMySliderCtrl m_urgency;
  CMyStatic m_urgencyWord;
  CMyStatic m_urgencyHint;
  CMyButton m_folder;
  CMyButton m_hideBranch;
  CMyButton m_inOrder;
  CMyStatic m_goalLabel;
  CMyComboBox m_goal;

  CTodoItem* m_pItem = nullptr;
  CFont m_boldFont;
  BOOL m_bModified = FALSE;
  BOOL m_bGoalChanged = FALSE;
  BOOL m_bCompleteAtLoad = FALSE;
  BOOL m_bInitialized = FALSE;
  int m_nImportanceWord = kMiddleValueWord;
  int m_nUrgencyWord = kMiddleValueWord;
  CString m_words[kValueWordCount];
};
