// CDlgDataFileInfo: the modal "Data File Info" dialog of the Tools menus. It
// shows the open data file's path, where it lies (main memory or the storage
// card that holds it), its size in bytes, and task statistics counted from
// the in-memory tree when it opens. It only reads; closing it changes nothing.
//
// Thread rules: the user-interface thread.
#pragma once

#include "platform/gui/controls/ListCtrl.h"
#include "storage/CommonHelpers.h"
#include "ui/pages/MyDialog.h"
#include "ui/pages/MyEdit.h"

class CAppContext;
class CTodoTree;

CAppContext& GetAppContext();

class CDlgDataFileInfo : public CMyDialog {
 public:
  enum { IDD = 207 };

  explicit CDlgDataFileInfo(CWnd* pParent, CAppContext& context = GetAppContext());
  ~CDlgDataFileInfo() override;

  // The card of `cards` whose folder holds the file at `path`: the card's
  // folder followed by a separator starts the path. The deepest such card
  // wins when cards nest; null when no card holds it (main memory).
  static const WIN32_FIND_DATA* FindHoldingCard(LPCTSTR path, const CStorageCardList& cards);
  // The file's size in bytes, all 64 bits; FALSE when it cannot be found.
  static BOOL GetDataFileSize(LPCTSTR path, ULONGLONG* size);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;

  afx_msg void OnSize(UINT nType, int cx, int cy);

  DECLARE_MESSAGE_MAP()

 private:
  void ShowFile(LPCTSTR path);
  void ShowStatistics(CTodoTree& tree);

  CListCtrl m_statistics;
  CMyEdit m_location;
  CMyEdit m_size;
  CMyEdit m_name;
  CAppContext& m_context;
};
