// CPnlOptionsInetSync: the "VBQ Cloud Sync" page of the options dialog, where
// a person sets up internet sync for the open data file: the account (login
// and password), the file on the sync server the data file is paired with
// (from the account's file list), the direction and the conflict rule. It
// shows a server file's properties, marks a pairing for a complete
// re-synchronisation and can start a sync run.
//
// Every change of the server file, direction or conflict rule is stored at
// once: the pairing as an InetSync row of the data file, made the file's
// current pairing, and the login and password in the settings. The logins
// reach the registry (sealed) only while "SaveCredentials" is on; otherwise
// they serve this run of the program only and what was stored is cleared.
//
// In the Options dialog a sync run first has the dialog store its changes,
// and a run that succeeded ends the dialog as its OK does.
//
// Thread rules: the user-interface thread. Fetching the file list and the
// status text block it; a sync run works behind the progress window.
#pragma once

#include "inetsync/InetSyncDataFile.h"
#include "ui/pages/MyButton.h"
#include "ui/pages/MyComboBox.h"
#include "ui/pages/MyEdit.h"
#include "ui/pages/MyStatic.h"
#include "ui/pages/ScrollDialog.h"

#include <memory>
#include <vector>

class CDlgOptions;
class CInetSyncItem;
class CInetSyncPerformer;

class CPnlOptionsInetSync : public CScrollDialog {
 public:
  explicit CPnlOptionsInetSync(CWnd* pParent);
  ~CPnlOptionsInetSync() override;

  BOOL DestroyWindow() override;

  // The lists' entries and the stored values (LastDirection, LastConflRes).
  static LONG DirectionFromIndex(int index);
  static int IndexFromDirection(LONG direction);
  static LONG ConflictRuleFromIndex(int index);
  static int IndexFromConflictRule(LONG rule);
  // The text of "&Properties" for a server file and its pairing (or none), at `now`.
  static CString PropertiesText(const CInetSyncDataFile& file, const CInetSyncItem* item, DATE now);

  // The page's performer (made when the window is), or null.
  CInetSyncPerformer* GetPerformer() const { return m_pPerformer.get(); }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;

  afx_msg void OnCredentialsChange();
  afx_msg void OnRefreshFileList();
  afx_msg void OnProperties();
  afx_msg void OnServerFileChange();
  afx_msg void OnSynchronize();
  void LayOutChildren(int cx) override;
  afx_msg void OnReSynchronize();
  afx_msg void OnConflictChange();
  afx_msg void OnDirectionChange();

  DECLARE_MESSAGE_MAP()

 private:
  // One server file of the list: the file (owned) and its pairing (the
  // performer's, or none yet).
  struct InetSyncFileEntry {
    std::unique_ptr<CInetSyncDataFile> file;
    CInetSyncItem* item = nullptr;
  };

  void UpdateControls();
  void ClearFileList();
  void FillFileList();
  void SaveSelection();
  // Adds the entry under its file's name; selects it when asked.
  void AddEntry(std::unique_ptr<InetSyncFileEntry> entry, bool select);
  InetSyncFileEntry* SelectedEntry() const;
  void SelectRules(const CInetSyncItem& item);
  // The Options dialog the page is shown in, or null.
  CDlgOptions* OptionsDialog() const;
  // The fields' login and password into the settings, stored as the
  // "SaveCredentials" switch allows.
  void StoreCredentials();
  CString FieldText(const CWnd& field) const;

  CMyStatic m_loginLabel;
  CMyEdit m_login;
  CMyStatic m_passwordLabel;
  CMyEdit m_password;
  CMyButton m_saveCredentials;
  CMyStatic m_fileLabel;
  CMyComboBox m_file;
  CMyButton m_refresh;
  CMyButton m_properties;
  CMyStatic m_directionLabel;
  CMyComboBox m_direction;
  CMyStatic m_conflictLabel;
  CMyComboBox m_conflict;
  CMyButton m_synchronize;
  CMyButton m_cancel;
  CMyButton m_resync;

  std::unique_ptr<CInetSyncPerformer> m_pPerformer;
  std::vector<std::unique_ptr<InetSyncFileEntry>> m_entries;
  BOOL m_bInitialized = FALSE;
};
