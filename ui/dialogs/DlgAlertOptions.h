// CDlgAlertOptions: how a task's reminder alerts: whether it plays a sound
// and which (the wave files of the device's Windows folder), whether it
// vibrates, and whether the alert repeats at an interval, optionally stopping
// after a number of alerts. It edits the reminder in place only when OK
// finds every value valid; Cancel (or "Cancel the changes") leaves the
// reminder as it was. IsChanged tells the timing page whether OK changed
// anything.
//
// Thread rules: the user-interface thread; run modally by the timing page.
#pragma once

#include "platform/gui/gdi/Font.h"
#include "ui/dialogs/DialogCommandBar.h"
#include "ui/dialogs/InPlaceEdit.h"
#include "ui/pages/MyButton.h"
#include "ui/pages/MyComboBox.h"
#include "ui/pages/MyDialog.h"
#include "ui/pages/MyEdit.h"
#include "ui/pages/MySpinButtonCtrl.h"
#include "ui/pages/MyStatic.h"

#include <vector>

class CReminderItem;

class CDlgAlertOptions : public CMyDialog {
 public:
  static constexpr DWORD kAlertSound = 0x10000;
  static constexpr DWORD kAlertVibrate = 0x20000;
  static constexpr int kMaxAlertCount = 999;

  CDlgAlertOptions(CReminderItem* reminder, CWnd* pParent);
  ~CDlgAlertOptions() override;

  BOOL IsChanged() const { return m_bChanged; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnSetFont(CFont* pFont) override;
  void OnOK() override;
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
  afx_msg void OnChoiceChanged();
  afx_msg void OnPlay();
  afx_msg void OnIntervalSetFocus();
  afx_msg void OnIntervalKillFocus();
  afx_msg void OnCancelChanges();
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void FillSounds();
  void UpdateControls();
  // The interval typed, in days (0 or less when it is no span).
  double ReadInterval() const;
  void ShowInterval(double days);

  CMyStatic m_heading;
  CMyButton m_playSound;
  CMyComboBox m_sound;
  CMyButton m_play;
  CMyButton m_vibrate;
  CMyButton m_repeat;
  CMyComboBox m_interval;
  CMyButton m_stop;
  CMyEdit m_count;
  CMySpinButtonCtrl m_spin;

  CFont m_boldFont;
  HICON m_hPlayIcon = nullptr;
  CReminderItem* m_pReminder;
  BOOL m_bChanged = FALSE;
  CDialogCommandBar m_commandBar;
  std::vector<CString> m_soundPaths;  // the full path of each list entry, by item data
  // Held while the window is up: the reminder of a task that Task Properties edits in place.
  CInPlaceEdit m_inPlaceEdit;
};
