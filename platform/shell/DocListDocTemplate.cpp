/*
 * Opens documents through a document list that is made on first use and then hidden and shown
 * again. ShowDocList creates or refreshes the list and marks the open document's file; the list
 * calls back through m_pDocTemplate with OpenPickedFile or LeaveDocList. Whether the template has
 * a document decides if a failed open brings the list back and if leaving it quits the program.
 */
#include "platform/shell/DocListDocTemplate.h"

#include "platform/gui/Activation.h"
#include "platform/gui/Document.h"
#include "platform/gui/Message.h"
#include "platform/gui/WinThread.h"

IMPLEMENT_DYNAMIC(CDocListDocTemplate, CSingleDocTemplate)

CDocListDocTemplate::CDocListDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                         CRuntimeClass* pViewClass, LPCTSTR lpszFilter, LPCTSTR lpszFolder)
    : CSingleDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass),
      m_strFilter(lpszFilter),
      m_strFolder(lpszFolder) {}

CDocListDocTemplate::~CDocListDocTemplate() {
  if (m_pDocList && m_pDocList->m_hWnd) m_pDocList->DestroyWindow();
}

CDocListDocTemplate* CDocListDocTemplate::OfApp(const CWinApp* app) {
  POSITION pos = app != nullptr ? app->GetFirstDocTemplatePosition() : nullptr;
  return pos != nullptr ? dynamic_cast<CDocListDocTemplate*>(app->GetNextDocTemplate(pos)) : nullptr;
}

CDocList* CDocListDocTemplate::ShowDocList() {
  // A list object can outlive its window; it is then replaced by a new one.
  if (!m_pDocList || !m_pDocList->m_hWnd) {
    auto list = std::make_unique<CDocList>();
    if (!list->Create(AfxGetMainWnd(), m_strFilter, m_strFolder)) return nullptr;
    list->m_pDocTemplate = this;
    GiveMenu(list.get());
    // Kept only once its window exists, so a failed Create leaves m_pDocList unchanged.
    m_pDocList = std::move(list);
  } else {
    m_pDocList->Refresh();
  }
  // The list marks the file that is open.
  POSITION pos = GetFirstDocPosition();
  if (CDocument* doc = pos != nullptr ? GetNextDoc(pos) : nullptr; doc != nullptr && !doc->GetPathName().IsEmpty())
    m_pDocList->SelectItem(doc->GetPathName());
  m_pDocList->ShowWindow(SW_SHOW);
  m_pDocList->SetForegroundWindow();
  m_pDocList->SetFocus();
  return m_pDocList.get();
}

void CDocListDocTemplate::SetDocListMenu(UINT nIDMenu) {
  m_nIDDocListMenu = nIDMenu;
  if (m_pDocList && m_pDocList->m_hWnd) GiveMenu(m_pDocList.get());
}

void CDocListDocTemplate::GiveMenu(CDocList* pList) const {
  // An id of 0 adds nothing, and does not take away a menu the bar already has.
  if (m_nIDDocListMenu != 0) CDocList::GiveMenuBar(pList->m_hWnd, m_nIDDocListMenu);
}

void CDocListDocTemplate::CloseDocList() {
  if (m_pDocList && m_pDocList->m_hWnd) m_pDocList->ShowWindow(SW_HIDE);
}

void CDocListDocTemplate::LeaveDocList() {
  CloseDocList();
  if (GetFirstDocPosition() == nullptr) ::PostQuitMessage(0);
}

CDocument* CDocListDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible) {
  CDocument* doc = CSingleDocTemplate::OpenDocumentFile(lpszPathName, bMakeVisible);
  if (doc == nullptr && GetFirstDocPosition() == nullptr) ShowDocList();
  return doc;
}

CDocument* CDocListDocTemplate::OpenPickedFile(LPCTSTR lpszPathName) {
  // Hidden before the open, because a failed open may show the list again; hiding it afterwards
  // would undo that.
  CloseDocList();
  return OpenDocumentFile(lpszPathName, TRUE);
}
