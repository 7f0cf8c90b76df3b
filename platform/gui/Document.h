// CDocument: the data a template opens, with the views that show it. The
// framework calls OnNewDocument / OnOpenDocument / OnSaveDocument /
// OnCloseDocument; commands the views do not handle come here, then to the
// template. A document made by a template is deleted by OnCloseDocument
// (m_bAutoDelete). Used on the application's main thread.
#pragma once

#include "platform/base/String.h"
#include "platform/gui/CmdTarget.h"

#include <vector>

class CView;
class CDocTemplate;
using POSITION = struct __POSITION*;

class CDocument : public CCmdTarget {
  DECLARE_DYNAMIC(CDocument)

 public:
  CDocument();
  ~CDocument() override;

  virtual BOOL OnNewDocument();
  virtual BOOL OnOpenDocument(LPCTSTR lpszPathName);
  virtual BOOL OnSaveDocument(LPCTSTR lpszPathName);
  virtual void OnCloseDocument();
  virtual void DeleteContents();
  virtual BOOL SaveModified();  // TRUE: may close (nothing to ask here)

  const CString& GetPathName() const { return m_strPathName; }
  virtual void SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU = TRUE);
  const CString& GetTitle() const { return m_strTitle; }
  virtual void SetTitle(LPCTSTR lpszTitle);
  virtual BOOL IsModified() { return m_bModified; }
  virtual void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }
  CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

  void AddView(CView* pView);
  void RemoveView(CView* pView);
  POSITION GetFirstViewPosition() const;
  CView* GetNextView(POSITION& rPosition) const;
  void UpdateAllViews(CView* pSender, LPARAM lHint = 0, CObject* pHint = nullptr);

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  BOOL m_bAutoDelete = TRUE;
  CDocTemplate* m_pDocTemplate = nullptr;

 protected:
  CString m_strPathName;
  CString m_strTitle;
  BOOL m_bModified = FALSE;
  std::vector<CView*> m_viewList;

  DECLARE_MESSAGE_MAP()
};
