// CPnlOptionsGeneral: the "General Options" page of the options dialog. It
// edits device-wide settings only, in place: the data file opened at start,
// the application window (caption, menu alignment, menu style), what a tap
// on a task row's icons does, how due dates are labelled, the fonts of the
// task lists and notes (with a sample of each) and whether reminders wait
// while the device is cradled. The options dialog stores them on OK.
//
// "Reset Defaults" gives every general option its default. It leaves the
// internet sync settings alone (server, login, password, security): they
// belong to the sync page, and a reset here must never switch sync to plain
// HTTP or drop stored credentials.
//
// Thread rules: the user-interface thread.
#pragma once

#include "platform/gui/gdi/Font.h"
#include "ui/pages/MyButton.h"
#include "ui/pages/MyComboBox.h"
#include "ui/pages/MyStatic.h"
#include "ui/pages/ScrollDialog.h"

#include <vector>

class CPnlOptionsGeneral : public CScrollDialog {
 public:
  explicit CPnlOptionsGeneral(CWnd* pParent);
  ~CPnlOptionsGeneral() override;

  // Puts the settings into the controls (at opening and after a reset).
  void LoadSettings();

  // The entries of a font size list for a screen: text and stored height
  // (a negative pixel height), 2 to 12 points (5 to 12 on an ordinary screen)
  // with the half sizes 2.5 and 3.5.
  struct FontSize {
    CString text;
    int height;
  };
  static std::vector<FontSize> FontSizes(BOOL highResolution, int pixelsPerInch);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnSetFont(CFont* pFont) override;

  void LayOutChildren(int cx) override;
  afx_msg void OnCheckBox(UINT id);
  afx_msg void OnTapAction(UINT id);
  afx_msg void OnItemFont();
  afx_msg void OnItemSize();
  afx_msg void OnNoteFont();
  afx_msg void OnNoteSize();
  afx_msg void OnDataFile();
  afx_msg void OnResetDefaults();

  DECLARE_MESSAGE_MAP()

 private:
  void FillFontLists();
  void FillDataFileList();
  void HideRecurrenceRow();
  void UpdateSample(BOOL items);
  static void SelectFont(CMyComboBox& list, const CString& name);
  static void SelectSize(CMyComboBox& list, int height);

  CMyStatic m_headings[6];
  CMyComboBox m_dataFile;
  CMyComboBox m_tapLists[5];
  CMyComboBox m_itemFont;
  CMyComboBox m_itemSize;
  CMyComboBox m_noteFont;
  CMyComboBox m_noteSize;
  CMyStatic m_itemSample;
  CMyStatic m_noteSample;
  CMyButton m_wm2005Menus;

  CFont m_boldFont;
  CFont m_itemSampleFont;
  CFont m_noteSampleFont;
  CString m_strPrompt;
  CString m_strLastUsed;
  int m_nPixelsPerInch = 96;
  BOOL m_bInitialized = FALSE;
};
