// CPnlItemEffort: the "Effort" page of the Task Properties dialog. It edits
// the task's effort (a slider 0..100 with a coloured word) and its minimum
// and maximum time estimates, typed as durations ("1w2d3h4m"). Typed
// estimates are taken when their field loses the focus, or when the host
// sends WM_CANCELMODE (before it leaves the page or saves); the minimum never
// stays above the maximum. Edits go into the task at once; the host reads
// IsModified and saves.
//
// How a host uses it: construct it as a member; create its window from
// IDD_PNL_ITEM_EFFORT as a hidden child of the page area; SetItem(task) for
// every task shown; send it WM_CANCELMODE before saving or hiding it.
//
// Thread rules: the user-interface thread.
#pragma once

#include "platform/gui/gdi/Font.h"
#include "ui/dialogs/ValueWords.h"
#include "ui/pages/MyEdit.h"
#include "ui/pages/MySliderCtrl.h"
#include "ui/pages/MyStatic.h"
#include "ui/pages/ScrollDialog.h"

class CTodoItem;

class CPnlItemEffort : public CScrollDialog {
 public:
  static constexpr int kMaxEstimateLength = 100;

  explicit CPnlItemEffort(CWnd* pParent);
  ~CPnlItemEffort() override;

  // The task to edit (may be null); clears the modified and pending flags.
  void SetItem(CTodoItem* task);
  // A changed value, or text typed and not yet taken.
  BOOL IsModified() const { return m_bMinPending || m_bMaxPending || m_bModified; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnSetFont(CFont* pFont) override;

  void LayOutChildren(int cx) override;
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnCancelMode();
  afx_msg void OnMinChange();
  afx_msg void OnMaxChange();
  afx_msg void OnMinKillFocus();
  afx_msg void OnMaxKillFocus();

  DECLARE_MESSAGE_MAP()

 private:
  // Takes the typed minimum (or maximum) into the task and writes it back
  // in normal form, pulling the other estimate along when they crossed.
  void CommitEstimate(BOOL minimum);
  double ReadDuration(CMyEdit& field) const;
  void ShowWord(int value);

  CMyStatic m_label;
  CMySliderCtrl m_slider;
  CMyStatic m_word;
  CMyStatic m_timeLabel;
  CMyEdit m_min;
  CMyEdit m_max;

  CTodoItem* m_pItem = nullptr;
  CFont m_boldFont;
  BOOL m_bModified = FALSE;
  BOOL m_bMinPending = FALSE;
  BOOL m_bMaxPending = FALSE;
  BOOL m_bInitialized = FALSE;
  BOOL m_bFilling = FALSE;  // the fields are being written, not typed in
  int m_nWord = kMiddleValueWord;
  CString m_words[kValueWordCount];
};
