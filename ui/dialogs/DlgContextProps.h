// CDlgContextProps: the modal "Context Properties" dialog of one context.
// The context's caption heads it; three panels on a tab strip edit the
// context in memory: General (the two visibility flags), Hours (the open-hours
// grid) and Notes. The dialog alone writes to the data file: on OK and
// before it pages to the previous or next context it saves the note and the
// context, stamped with a new version, in one transaction and records one
// undo step. A change of the note alone is a change of the context (notes
// travel with their owner), so it is stamped and recorded too.
//
// A save that fails writes nothing, gives the records in memory their
// stored state back (note ID, version), shows the error and leaves the
// dialog open on the context with the user's edits, so that OK can be tried
// again or Cancel taken. Cancel and "Cancel the changes" put the context
// back as it was when it was shown; what a Previous or Next step saved stays
// saved.
//
// The command bar pages through the rows of the contexts page that opened
// the dialog (WM_GET_ADJACENT_ITEM with the record the page filled).
//
// When the file closes or is read again (WM_CLEAR_LIST, app/TaskRelease.h)
// the context is put back as it was shown and let go of before it goes, and
// the dialog ends as cancelled.
//
// Thread rules: the user-interface thread.
#pragma once

#include "model/NoteItem.h"
#include "ui/dialogs/DialogCommandBar.h"
#include "ui/dialogs/InPlaceEdit.h"
#include "ui/dialogs/PnlNote.h"
#include "ui/dialogs/PropsDialogFrame.h"
#include "ui/pages/AdjacentItemData.h"
#include "ui/pages/MyDialog.h"
#include "ui/pages/MyEdit.h"
#include "ui/pages/MyTabCtrl.h"
#include "ui/pages/PnlPlaceGeneral.h"
#include "ui/pages/PnlPlaceHours.h"

#include <memory>
#include <vector>

class CDataProvider;
class CPlaceItem;
class CPlaceItems;
class CTodoTree;

class CDlgContextProps : public CMyDialog {
 public:
  static constexpr UINT_PTR kUpdateTimer = 669;
  static constexpr UINT kUpdatePeriodMs = 500;
  enum Panel { kGeneral = 0, kHours = 1, kNotes = 2, kPanelCount = 3 };

  CDlgContextProps(ADJACENT_ITEM_DATA* record, CDataProvider* provider, CTodoTree* tree, CPlaceItems* places,
                   CWnd* pParent);
  ~CDlgContextProps() override;

  // Makes the context the dialog's: a new snapshot, the panels and the note.
  void LoadPlace(CPlaceItem* place);
  // Writes what changed (see the header comment); S_OK also when nothing did.
  HRESULT ApplyChanges();
  // Puts the context back as it was loaded.
  void RestorePlace();
  void SelectTab(int index);
  // The panel of the tab, or null outside 0..count-1.
  CWnd* GetTabPanel(int index);
  void HideCurrentPanel();
  void UpdateCommandBar() { m_commandBar.UpdateButtons(); }
  int GetCurrentTab() const { return m_nCurrentTab; }
  CPlaceItem* GetPlace() const { return m_pPlace; }
  CPnlPlaceHours& GetHoursPanel() { return m_hours; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void LetGoOfTasks() override;

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnTabChange(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnPreviousItem();
  afx_msg void OnNextItem();
  afx_msg void OnUpdatePreviousItem(CCmdUI* pCmdUI);
  afx_msg void OnUpdateNextItem(CCmdUI* pCmdUI);
  afx_msg void OnCancelChanges();
  afx_msg void OnUpdateCancelChanges(CCmdUI* pCmdUI);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnDestroy();

  DECLARE_MESSAGE_MAP()

 private:
  BOOL IsPlaceModified() const { return m_general.IsModified() || m_hours.IsModified(); }
  // Saves and moves by one row (0 previous, 1 next).
  void MoveToAdjacent(int direction);
  void ShowFailure(HRESULT hr);

  CMyEdit m_caption;
  CMyTabCtrl m_tabs;
  CString m_strCaptionFormat;
  CPnlPlaceGeneral m_general;
  CPnlPlaceHours m_hours;
  CPnlNote m_note;

  ADJACENT_ITEM_DATA* m_pRecord;
  CDataProvider* m_pProvider;
  CTodoTree* m_pTree;
  CPlaceItems* m_pPlaces;
  CPlaceItem* m_pPlace = nullptr;
  std::unique_ptr<CNoteItem> m_pNote = std::make_unique<CNoteItem>();
  LONG m_nStoredNoteID = -1;
  LONG m_nNewNoteID = -1;
  std::vector<BYTE> m_snapshot;
  LONG m_nSnapshotNoteID = -1;
  int m_nCurrentTab = -1;
  BOOL m_bInitialized = FALSE;
  CDialogCommandBar m_commandBar;
  CPropsDialogFrame m_frame{*this, m_caption, m_tabs, m_commandBar};
  // Held while the window is up: the context, edited in place until OK or Cancel.
  CInPlaceEdit m_inPlaceEdit;
};
