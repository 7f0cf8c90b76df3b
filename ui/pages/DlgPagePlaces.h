// CDlgPagePlaces: the third page of the main view, the "Contexts" tab. A list
// of every context of the open file sorted by caption (a note sign and a
// closed sign at the right edge of a row), and below it a direction combo and
// a check list of the other contexts: those the selected context includes
// ("Included Contexts:") or those that include it ("Included In:"). A tap on a
// check includes or excludes at once; captions are edited in place.
//
// Every change is saved at once through the open file's provider with a new
// version stamp and recorded as an undo action. A change of an inclusion is a
// change of the including context, which owns the link: that context is
// stamped, saved and recorded. Deleting or merging a context writes its
// tombstone and removes it in one transaction; a note and its owner are
// saved in one transaction too. A failed save is reported and memory is put
// back as the file has it.
//
// The page is a child dialog of the view's tab control, created once by the
// view. It shows its command bar when it gets the focus and hides it on
// WM_CANCELMODE. Messages from the rest of the program: WM_DATA_RELOADED and
// WM_CLEAR_LIST around a reload, WM_SELECT_ITEM, WM_APPLY_APPEARANCE,
// WM_SHOW_ICONS_CHANGED and WM_GET_ADJACENT_ITEM (the properties dialog's
// Previous and Next).
//
// UI thread only.
#pragma once

#include "ui/pages/AdjacentItemData.h"
#include "ui/pages/DlgPage.h"
#include "ui/pages/MyComboBox.h"
#include "ui/pages/MyListCtrl.h"
#include "ui/pages/MyStatic.h"
#include "ui/pages/ReleasedPlace.h"
#include "ui/pages/ShownRows.h"

#include <array>
#include <memory>

class CPlaceItem;
class CPlaceItems;
class CUndoAction;

class CDlgPagePlaces : public CDlgPage {
 public:
  enum { IDD = 145 };
  // The inclusions list's directions (the combo's index, "SHOWINCLPLACES").
  enum Direction { kIncludedByIt = 0, kIncludingIt = 1 };
  // State images of the inclusions list's rows.
  static constexpr UINT kUnchecked = 2;
  static constexpr UINT kChecked = 3;

  explicit CDlgPagePlaces(CWnd* pParent, CAppContext& context = GetAppContext());
  ~CDlgPagePlaces() override;

  // Creates the page's window, hidden, as a child of `parent`.
  BOOL Create(CWnd* parent);

  // --- what the main view asks ---
  HMENU GetMoreMenu() override;
  BOOL CanResize() const override;
  CWnd* GetMainControl() override { return &m_list; }

  // --- filling and layout ---
  void FillContextList();
  void FillInclusionList();
  void RecalcLayout();
  void UpdateColumnWidths();
  void UpdateToolbar();
  void CancelLabelEdit();

  // --- the selection ---
  // Item data of the list's selection mark; 0 without one.
  LONG GetSelectedPlaceID() const;
  CPlaceItem* GetSelectedPlace() const;

  // --- inclusions ---
  // Includes or excludes the inclusions list's marked row: S_FALSE when
  // there was nothing to do, a failure when the file refused it (reported,
  // and the row, the link and the owner are as before).
  HRESULT ToggleInclusion();
  Direction GetDirection() const;

  // --- commands ---
  void OnNewContext();
  void EditSelectedCaption();
  void OnDeleteContext();
  void OnEditNote();
  void OnDeleteNote();
  void ShowContextDetails();
  BOOL FindContext(LPCTSTR text, BOOL matchCase, BOOL wholeWord, BOOL findNext);

  // --- for the main view and tests ---
  CMyListCtrl& GetList() { return m_list; }
  CMyListCtrl& GetInclusionList() { return m_inclusions; }
  CMyComboBox& GetDirectionCombo() { return m_direction; }
  // The row showing the context, or -1.
  int FindRow(LONG placeId) const;
  BOOL IsEditingCaption() const;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  // The dialogs the commands open (replaced by tests). Each answers the button.
  virtual INT_PTR AskContextExists(CPlaceItem* existing, CPlaceItem* renamed);
  // *target: the context that takes the tasks over, null for none.
  virtual INT_PTR AskReassignContext(CPlaceItem* deleted, CPlaceItem** target);
  virtual void RunContextProps(ADJACENT_ITEM_DATA* record);

  // CDlgPage's hooks.
  void EndEditing() override { CancelLabelEdit(); }
  void InvalidateLists() override;
  LONG GetRememberedSelection() const override;
  BOOL ResetsHScroll() const override { return FALSE; }
  BOOL FindItem(LPCTSTR text, BOOL matchCase, BOOL wholeWord, BOOL findNext) override {
    return FindContext(text, matchCase, wholeWord, findNext);
  }
  BOOL CanFind() override { return m_list.GetSafeHwnd() != nullptr && m_list.GetItemCount() > 0; }
  std::unique_ptr<INoteOwner> GetSelectedNoteOwner() override;
  UINT GetNoteOwnerErrorText() const override;
  CTodoItem* GetImportExportSubject() const override { return nullptr; }

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnCancelMode();
  afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
  afx_msg void OnDirectionChanged();
  afx_msg void OnShowSwitch(UINT nID);
  afx_msg void OnPasteToNotes();
  afx_msg void OnUpdatePasteToNotes(CCmdUI* pCmdUI);
  afx_msg void OnUpdateProviderCommand(CCmdUI* pCmdUI);
  afx_msg void OnUpdateListCommand(CCmdUI* pCmdUI);
  afx_msg void OnUpdateNoteButton(CCmdUI* pCmdUI);
  afx_msg void OnUpdateDeleteNote(CCmdUI* pCmdUI);
  afx_msg void OnUpdateSelected(CCmdUI* pCmdUI);
  afx_msg LRESULT OnSelectItem(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnUpdateToolbarsMessage(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnApplyAppearance(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnShowIconsChanged(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGetAdjacentItem(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnShowItemDetails(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnClearList(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnDataReloaded(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  // --- frame ---
  void AdjustPlacesMenus();

  // --- the lists' notifications ---
  BOOL OnListNotify(NMHDR* header, LRESULT* pResult);
  BOOL OnInclusionsNotify(NMHDR* header, LRESULT* pResult);
  void OnListItemChanged(const NMLISTVIEW& change);
  void DrawRowSigns(const NMLVCUSTOMDRAW& draw);
  void OnListClick(const NMITEMACTIVATE& click);
  void OnInclusionsClick(const NMITEMACTIVATE& click);
  void ShowContextMenu(POINT at);
  // Selects, focuses and marks the row and scrolls it into view.
  void MarkRow(int row);
  // The list's rows, to keep its place across a refill.
  class CListRows;
  // Stores the context as the remembered selection and the per-file one.
  void RememberSelection(LONG placeId);
  void SortRows();
  BOOL ShowNoteSigns() const;
  BOOL ShowClosedSigns() const;
  BOOL ShowInclusions() const;
  CImageList* SignImages() const;

  // --- the caption edit's end ---
  void OnBeginLabelEdit();
  void OnEndLabelEdit(const NMLVDISPINFO& info);
  void CreateContext(int row, const CString& caption);
  void RenameContext(CPlaceItem* place, const CString& caption);
  HRESULT MergeContext(CPlaceItem* place, CPlaceItem* existing);
  // Writes the context's tombstone and deletes it from the file in the
  // transaction the caller opened.
  HRESULT WriteDeletion(CPlaceItem* place);
  // Takes the context out of memory after the file let it go.
  void RemoveContext(CPlaceItem* place);
  // Tells the to-do page and the undo history about a saved context.
  void RecordPlaceUndo(const CPlaceItem* before, const CPlaceItem* after, CUndoAction* nested);
  HRESULT StampAndSave(CPlaceItem* place);

  // Controls.
  CMyStatic m_label;
  CMyListCtrl m_list;
  CMyComboBox m_direction;
  CMyListCtrl m_inclusions;

  // Frame.
  std::array<CString, 7> m_tips;
  HMENU m_hMenu144 = nullptr;
  HMENU m_hListMenu = nullptr;  // inside menu 144
  HMENU m_hMoreMenu = nullptr;  // inside menu 144
  HFONT m_hListFont = nullptr;
  CImageList m_checkImages;

  // The rows went with the file's lists: the list is filled again where
  // they showed, the context that was selected selected again.
  CReleasedPlace m_released;
  LONG m_nReleasedSelection = 0;

  BOOL m_bNoteDialogOpen = FALSE;
  CString m_strUnnamed;
  CString m_strNewContext;
  CString m_strRowText;  // the text handed to the list until it copied it
  ADJACENT_ITEM_DATA m_adjacent;
};

// The order of two context IDs by caption, ignoring case (sort data: the
// CPlaceItems); missing contexts compare equal.
int ComparePlaceCaptions(LPARAM a, LPARAM b, LPARAM places);
