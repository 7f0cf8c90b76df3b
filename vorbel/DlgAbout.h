// CDlgAbout: the About box (dialog 100): product name and version from the
// program's version resource, the legal line, the maker's web and mail
// addresses (tapping one opens it with the shell) and the version of the
// device sync library when it is installed. It arranges its texts for the
// screen's orientation whenever the screen size changed. Main thread only.
#pragma once

#include "platform/gui/Rect.h"
#include "resources/include/shell.rh"
#include "ui/pages/MyDialog.h"
#include "ui/pages/MyStatic.h"

#include "platform/gui/controls/Static.h"

// Where the About box's texts go (pixels, client coordinates): computed from
// the image's rectangle, the legal line's height and the client width.
struct ABOUT_LAYOUT {
  CRect product;  // position and size
  CPoint version;
  CPoint web;
  CPoint mail;
  CPoint legal;
  CPoint fixedText;
  CPoint syncLibrary;
};

ABOUT_LAYOUT ComputeAboutLayout(const RECT& image, int legalHeight, int clientWidth, bool landscape);

class CDlgAbout : public CMyDialog {
 public:
  enum { IDD = IDD_ABOUTBOX };
  static constexpr int IDC_WEB = 1016;
  static constexpr int IDC_MAIL = 1017;
  static constexpr int IDC_LEGAL = 1105;
  static constexpr int IDC_FIXED_TEXT = 1106;
  static constexpr int IDC_VERSION = 1107;
  static constexpr int IDC_PRODUCT = 1108;
  static constexpr int IDC_IMAGE = 1109;
  static constexpr int IDC_SYNC_LIBRARY = 1272;
  static constexpr TCHAR kWebAddress[] = u"https://quendrix.example.org/";
  static constexpr TCHAR kMailAddress[] = u"mailto:support@quendrix.example.org";

  explicit CDlgAbout(CWnd* pParent = nullptr);
  ~CDlgAbout() override;

  // "%i.%i.%i" of the sync library named by HKLM "Windows CE
  // Services\Synchronization\Objects\VBQSync" "Store"; empty when the key,
  // the value or the version is missing.
  static CString GetSyncLibraryVersion();

  // Arranges the texts when the screen's size changed since the last time.
  void ArrangeControls();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnSetFont(CFont* pFont) override;
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnWebClicked();
  afx_msg void OnMailClicked();

  void OpenWithShell(LPCTSTR target);
  void DeleteFonts();

  CStatic m_stSyncLibrary;  // 1272: plain
  CMyStatic m_stProduct;
  CMyStatic m_stVersion;
  CMyStatic m_stLegal;
  CMyStatic m_stFixedText;
  CMyStatic m_stImage;
  CMyStatic m_stWeb;
  CMyStatic m_stMail;
  HFONT m_hLinkFont = nullptr;
  HFONT m_hTitleFont = nullptr;
  SIZE m_lastScreen = {0, 0};

  DECLARE_MESSAGE_MAP()
};
