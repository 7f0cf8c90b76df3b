// CDlgOptions: the program's options dialog. It hosts the option pages as
// child dialogs and shows one at a time; a drop-down list beside the OK
// button of its command bar (the page chooser, sorted by the pages' names)
// switches between them. The pages edit the device-wide settings and the
// open file's settings in place; OK stores both (the registry and the data
// file, with a new CFGVER when a setting that travels with the file's
// changes differs from what was stored) and Cancel puts both back as they
// were when the dialog opened. A failed store is reported and the dialog
// stays open with the changes, so that nothing is lost silently.
//
// A sync run started on the cloud sync page stores the changes first, as OK
// does, so that the run carries them, and Cancel goes back to them from then
// on; what the run itself stores stays (the file settings it applied are
// read from the file again, whether it succeeded or not, and every page
// shows them), and a run that succeeded ends the dialog as OK ends it. Tasks a run brought from the
// server, also one that failed later, are read in again once the dialog is
// gone (the main window's reload), not under its pages.
//
// How an opener uses it: CDlgOptions(firstPage, parent).DoModal(); an empty
// first page shows the first entry of the chooser, another text the entry
// that begins with it (any case). Afterwards the opener re-applies the
// appearance of its pages (WM_APPLY_APPEARANCE) and rebuilds the to-do list.
//
// Adding a page: a member of the page's class and one entry in the
// constructor's page list (template and chooser text); the dialog creates,
// lists, shows and destroys it like the others.
//
// Thread rules: the user-interface thread; one dialog at a time.
#pragma once

#include "app/AppSettings.h"
#include "app/JobScope.h"
#include "platform/base/Bstr.h"
#include "platform/gui/gdi/Font.h"
#include "platform/shell/CeCommandBar.h"
#include "ui/dialogs/InPlaceEdit.h"
#include "ui/dialogs/PnlOptionsAppearance.h"
#include "ui/dialogs/PnlOptionsGeneral.h"
#include "ui/dialogs/PnlOptionsInetSync.h"
#include "ui/dialogs/PnlOptionsProjectItems.h"
#include "ui/dialogs/PnlOptionsTodoList.h"
#include "ui/pages/MyDialog.h"
#include "ui/pages/MyStatic.h"

#include <optional>
#include <vector>

class CComboBox;
class CDatabaseConfig;

class CDlgOptions : public CMyDialog {
 public:
  // Takes the first page's caption over (it is freed; null: none).
  CDlgOptions(BSTR firstPageCaption, CWnd* pParent);
  ~CDlgOptions() override;

  // The page of chooser entry `index`; null when there is no such entry.
  CScrollDialog* GetPage(int index) const;
  // Hides the page shown and shows the page of chooser entry `index` (none for an invalid index).
  void ShowPage(int index);
  int GetCurrentPage() const { return m_nCurrentPage; }
  CComboBox* GetChooser() const { return m_pChooser; }

  // The restart notice is shown once a run; tests start a new "run".
  static void ResetRestartNotice();

  // Before a sync run: stores the changes as OK does and makes them what
  // Cancel goes back to. FALSE, after telling the person, when they could
  // not all be stored (the run should not start).
  BOOL StoreChanges();
  // After a sync run: what it stored stays, also through a later Cancel or
  // OK; a run that succeeded ends the dialog as OK ends it. `applied`: the
  // run wrote the server's changes into the file, so the open file is
  // reloaded when the dialog ends, and the run's job (`job`) lasts until
  // that reload has run.
  void OnSyncRunEnded(BOOL succeeded, BOOL applied, CJobScope job);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnSetFont(CFont* pFont) override;
  void OnOK() override;
  void OnCancel() override;

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnPaint();
  afx_msg void OnChooserChange();
  afx_msg void OnDestroy();

  DECLARE_MESSAGE_MAP()

 private:
  // The open file's settings that the pages edit.
  struct FileOptions {
    LONG sortType = 0;
    LONG method = 0;
    double dueWeight = 0.0, startWeight = 0.0, goalWeight = 0.0;
    BOOL encode = FALSE, topLevel = FALSE;
    CString start, end;
    BOOL prefix = FALSE;
    BOOL overdueBoost = FALSE, ignoreDependencies = FALSE, fixedLabels = FALSE, fixedDueLabels = FALSE;

    static FileOptions Read(CDatabaseConfig& config);
    void WriteTo(CDatabaseConfig& config) const;
    // A setting that travels in the file's change sets differs (exact comparison).
    BOOL SyncedDiffer(const FileOptions& other) const;
  };
  struct Page {
    CScrollDialog* page;
    UINT templateId;
    UINT captionId;
  };

  BOOL CreateCommandBar();
  // Writes both kinds of settings; the first failure, or S_OK.
  HRESULT StoreSettings();
  // The values now are what Cancel goes back to.
  void TakeSnapshots();
  // Every page shows the settings as they are now.
  void LoadPages();
  // The restart notice when due, then the end with IDOK.
  void EndAsOk();

  CMyStatic m_title;
  CPnlOptionsAppearance m_appearance;
  CPnlOptionsGeneral m_general;
  CPnlOptionsTodoList m_todoList;
  CPnlOptionsProjectItems m_projectItems;
  CPnlOptionsInetSync m_inetSync;
  std::vector<Page> m_pages;

  // What Cancel puts back: the values at opening, or at the last store.
  CAppSettings::Snapshot m_settingsSnapshot;
  BOOL m_bFileOpen = FALSE;
  FileOptions m_fileSnapshot;
  BOOL m_bStoreTried = FALSE;  // a store wrote part of the settings before it failed
  // A sync run applied the server's changes: its job, handed to the reload
  // that the dialog's end posts.
  std::optional<CJobScope> m_reloadAtEnd;

  CBstr m_caption;
  int m_nCurrentPage = -1;
  CFont m_boldFont;
  CFont m_plainFont;
  CCeCommandBar m_commandBar;
  CComboBox* m_pChooser = nullptr;  // belongs to the command bar
  int m_nHeaderHeight = 0;
  // Held while the window is up: the settings, edited in place until OK or Cancel.
  CInPlaceEdit m_inPlaceEdit;
};
