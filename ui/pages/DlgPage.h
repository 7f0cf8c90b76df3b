// CDlgPage: the base of the three task pages that the main view shows in its
// tabs (the outline, the to-do list and the contexts page). It carries what
// the view asks of a page (its More menu, the toolbar strip it needs, whether
// it takes a resize now, its selected task), the page's command bar in the
// main window's bottom strip, and the commands the three pages share: undo and redo (with the step's caption as the menu text), the screen
// orientations, the modeless Find dialog, Paste to notes, the reminder
// service's Start, Stop and window, the File and Tools commands a page
// passes on to the main window, and the per-file "show ..." switches.
//
// A page derives from it, maps its own command ids for Paste to notes and
// the show switches to the helpers here, and answers the hooks below. The
// commands reach the page from its command bar; a command nobody on the page
// handles goes on to the application (as the framework does for dialogs).
//
// UI thread only. The state the pages share (the undo history, the find text
// and flags, the import and export subject) is the application context's.
#pragma once

#include "platform/gui/WndRef.h"
#include "platform/shell/CeCommandBar.h"
#include "resources/include/framework_commands.rh"  // the standard commands the pages' menus carry
#include "ui/pages/MyDialog.h"

#include <memory>

class CAppContext;
class CDatabaseConfig;
class CFindReplaceDialog;
class CTodoItem;
class INoteOwner;

CAppContext& GetAppContext();

class CDlgPage : public CMyDialog {
 public:
  CDlgPage(UINT nIDTemplate, CWnd* pParent, CAppContext& context);
  ~CDlgPage() override;

  // --- what the main view asks ---
  // The page's More menu with its marks set, or null.
  virtual HMENU GetMoreMenu() { return nullptr; }
  // The strip the page's toolbar needs below the view (0: none).
  virtual int GetToolbarHeight() const { return 0; }
  // FALSE while the page must keep its size (an edit in progress).
  virtual BOOL CanResize() const { return TRUE; }
  // The control that gets the focus when the user moves into the page.
  virtual CWnd* GetMainControl() { return nullptr; }
  // The task selected on the page (task pages), or null.
  virtual CTodoItem* GetSelectedTask() const { return nullptr; }
  // Selects the task's row (task pages); FALSE when it has none.
  virtual BOOL SelectTaskById(LONG) { return FALSE; }

  // The open Find dialog, or null.
  CFindReplaceDialog* GetFindDialog() const;
  CAppContext& GetContext() const { return m_context; }
  CCeCommandBar& GetCommandBar() { return m_commandBar; }
  BOOL IsInitialised() const { return m_bInitialised; }

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

 protected:
  // --- what a page supplies to the shared commands ---
  // Ends an open caption edit and an open in-place date (every command does this first).
  virtual void EndEditing() {}
  // Shows the page's list(s) again after an undo or redo (whose rows went
  // before the step ran).
  virtual void InvalidateLists() = 0;
  // The ID the application context remembers as the page's selected item.
  virtual LONG GetRememberedSelection() const = 0;
  // Whether undo and redo post WM_RESET_HSCROLL (the contexts page: no).
  virtual BOOL ResetsHScroll() const { return TRUE; }
  // Before a new Find dialog opens.
  virtual void PrepareFind() {}
  // Finds the next item for the Find dialog.
  virtual BOOL FindItem(LPCTSTR text, BOOL matchCase, BOOL wholeWord, BOOL findNext) = 0;
  virtual BOOL CanFind() = 0;
  // The selected item as the owner of a note, or null.
  virtual std::unique_ptr<INoteOwner> GetSelectedNoteOwner() = 0;
  // The text shown when saving the note's owner fails.
  virtual UINT GetNoteOwnerErrorText() const;
  virtual void RefreshAfterNotePaste() { InvalidateLists(); }
  // Import and Export: the subject they get, and whether Import is offered.
  virtual CTodoItem* GetImportExportSubject() const { return GetSelectedTask(); }
  virtual BOOL CanImport() const { return TRUE; }

  // --- the page's command bar ---
  // The bar sits in the strip along the bottom of the page's top-level window
  // (the main window), where the device shows its menu bar; its commands
  // and menus go to the page. Made anew with the menu bar of `classicMenu`
  // or, with the two-menu form, `wm2005Menu`; the classic form also carries
  // the toolbar (`toolbar`, or `toolbarVga` on a high-resolution screen)
  // with its tips, three empty ones first for the menu bar's buttons.
  CWnd* BarHost();
  void CreateCommandBar(UINT classicMenu, UINT wm2005Menu, UINT toolbar, UINT toolbarVga, LPTSTR* tips, int tipCount);
  void ShowCommandBar(BOOL show);
  // The bar's File and Edit menus as the device-wide settings want them: no
  // CSV or dump commands unless enabled; the undo and redo texts kept.
  // Answers the Tools pop-up (in File with the two-menu form).
  HMENU AdjustMenuBar();

  // --- helpers for the page's own command ids ---
  void PasteToNotes();
  void UpdatePasteToNotes(CCmdUI* pCmdUI);
  // Inverts a per-file show switch and tells every window.
  void ToggleShowSwitch(BOOL (CDatabaseConfig::*get)(), void (CDatabaseConfig::*set)(BOOL));
  // Closes the Find dialog when one is open.
  void CloseFindDialog();
  // The texts of "Und&o" and "&Redo" as the page's menu bar has them.
  void SetUndoRedoTexts(LPCTSTR undoText, LPCTSTR redoText);
  // Runs the page's update rules for the buttons of a toolbar or command
  // bar (separators, windows and menu buttons left out).
  void UpdateBarButtons(CWnd& bar);
  // Lays the zoom bar's labels ("Zoom:", the caption, "Tap to zoom-out.")
  // along the top of a page `width` wide, right of the zoom icon; TRUE when
  // the caption label's width changed (its text is then fitted again).
  static BOOL LayoutZoomBar(CWnd& label, CWnd& caption, CWnd& hint, int width);
  // The recurrence wizard straight from a task's recurrence icon. OK with a
  // changed pattern or changed dates saves the task with a new stamp, records
  // it for undo and tells the reminder service: S_OK. OK without changes
  // writes nothing and Cancel puts the task back: S_FALSE; so does a wizard
  // that ended because tasks went, touching the task no more. A failed save
  // is shown and puts the task back: its error.
  HRESULT RunRecurrenceWizard(CTodoItem* task);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  afx_msg void OnDestroy();
  afx_msg void OnEditUndo();
  afx_msg void OnEditRedo();
  afx_msg void OnUpdateEditUndo(CCmdUI* pCmdUI);
  afx_msg void OnUpdateEditRedo(CCmdUI* pCmdUI);
  afx_msg void OnOrientation(UINT nID);
  afx_msg void OnUpdateOrientation(CCmdUI* pCmdUI);
  afx_msg void OnEditFind();
  afx_msg void OnUpdateEditFind(CCmdUI* pCmdUI);
  afx_msg void OnRemindersStart();
  afx_msg void OnRemindersStop();
  afx_msg void OnRemindersShowWindow();
  afx_msg void OnUpdateRemindersStart(CCmdUI* pCmdUI);
  afx_msg void OnUpdateRemindersRunning(CCmdUI* pCmdUI);
  afx_msg void OnPassOn(UINT nID);
  afx_msg void OnImportExport(UINT nID);
  afx_msg void OnUpdateProviderOpen(CCmdUI* pCmdUI);
  afx_msg void OnUpdateImport(CCmdUI* pCmdUI);
  afx_msg void OnUpdateExport(CCmdUI* pCmdUI);

  CAppContext& m_context;
  // It deletes itself when it closes, and goes first when the main window
  // closes (it is owned by it).
  CWndRef<CFindReplaceDialog> m_findDialog;
  CCeCommandBar m_commandBar;
  BOOL m_bClassicMenus = TRUE;
  BOOL m_bInitialised = FALSE;
  CString m_strUndoText;
  CString m_strRedoText;
  // Notices that tasks go (app/TaskRelease.h) the page heard: a command that
  // holds a task across a modal dialog lets go of it when this changed.
  UINT m_nTaskNotices = 0;

  DECLARE_MESSAGE_MAP()

 private:
  void UndoOrRedo(BOOL redo);
  LRESULT OnFindNotification(LPARAM lParam);
};
