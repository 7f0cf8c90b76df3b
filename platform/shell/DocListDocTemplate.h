// CDocListDocTemplate: a single-document template that lets the user pick
// the file to open from the device's document list (DocList.h) instead of
// a file dialog. ShowDocList makes the list (once) and shows it, with the
// open document's file selected; a row the user activates, when its owner
// leaves the notification to the default handling, closes the list and
// opens the file (OpenPickedFile, which an application may extend to act on
// the person's choice). While no document is open the list
// is what the program shows: an open that fails brings it back, and leaving
// it (Escape) ends the program. The application may name a menu bar for the
// list's command bar (SetDocListMenu): every list the template makes has it
// from its first showing, also at start, before any main window exists to
// hear from the list. Used on the application's main thread.
#pragma once

#include "platform/shell/DocList.h"
#include "platform/gui/DocTemplate.h"
#include "platform/gui/WinApp.h"

#include <memory>

class CDocListDocTemplate : public CSingleDocTemplate {
  DECLARE_DYNAMIC(CDocListDocTemplate)

 public:
  CDocListDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                      CRuntimeClass* pViewClass, LPCTSTR lpszFilter, LPCTSTR lpszFolder);
  ~CDocListDocTemplate() override;

  // The application's (first) template, when it is a document list's; null
  // otherwise or without an application.
  static CDocListDocTemplate* OfApp(const CWinApp* app);

  // The list, shown and in front; null when its window cannot be made.
  CDocList* ShowDocList();
  // The menu bar (a menu resource of the application) that the list's bar
  // carries in front of its Cancel; 0, the default, for none. A list that
  // is there already and has no menu yet gets it at once.
  void SetDocListMenu(UINT nIDMenu);
  // Hides the list (it stays for the next ShowDocList).
  void CloseDocList();
  CDocList* GetDocList() const { return m_pDocList.get(); }
  // The person leaves the list: it closes, and the program ends when no
  // document is open (there is nothing else to show).
  virtual void LeaveDocList();

  // The base's open; when it fails and no document is open, the list comes back.
  CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) override;
  // The file the person activated in the list: the list goes and the file
  // opens (OpenDocumentFile); the document, or null when it did not open.
  virtual CDocument* OpenPickedFile(LPCTSTR lpszPathName);

  CString m_strFilter;
  CString m_strFolder;

 private:
  // Gives the list's bar the menu bar when it has none.
  void GiveMenu(CDocList* pList) const;

  std::unique_ptr<CDocList> m_pDocList;
  UINT m_nIDDocListMenu = 0;
};
