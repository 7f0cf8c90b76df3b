/*
 * Opens documents by building a document and its frame from run-time classes, and keeps the list
 * of open ones. CSingleDocTemplate::OpenDocumentFile drives the path: it reuses the listed
 * document or creates one with a frame, lets the document load or reset itself, then runs the
 * frame's initial update. AddDocument and RemoveDocument change the list and the document's
 * m_pDocTemplate together, so the two agree.
 */
#include "platform/gui/DocTemplate.h"

#include "platform/gui/FrameWnd.h"
#include "platform/gui/RuntimeClass.h"
#include "platform/gui/View.h"
#include "platform/gui/WinApp.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                           CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass) {}

CDocTemplate::~CDocTemplate() {
  // The template does not delete its documents; a back pointer left set would make ~CDocument call
  // into a destroyed template.
  for (CDocument* d : m_docList) d->m_pDocTemplate = nullptr;
}

POSITION CDocTemplate::GetFirstDocPosition() const { return m_docList.empty() ? nullptr : (POSITION)(UINT_PTR)1; }

CDocument* CDocTemplate::GetNextDoc(POSITION& rPos) const {
  // A position is the index plus one, so that null can mean the end. With two documents, position
  // 1 returns index 0 and becomes 2; position 2 returns index 1 and becomes null.
  auto index = (std::size_t)(UINT_PTR)rPos - 1;
  if (!rPos || index >= m_docList.size()) {
    rPos = nullptr;
    return nullptr;
  }
  rPos = index + 1 < m_docList.size() ? (POSITION)(UINT_PTR)(index + 2) : nullptr;
  return m_docList[index];
}

void CDocTemplate::AddDocument(CDocument* pDoc) {
  // A duplicate must not get in, since RemoveDocument erases only the first match.
  if (!pDoc || std::find(m_docList.begin(), m_docList.end(), pDoc) != m_docList.end()) return;
  m_docList.push_back(pDoc);
  pDoc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* pDoc) {
  auto it = std::find(m_docList.begin(), m_docList.end(), pDoc);
  if (it == m_docList.end()) return;
  m_docList.erase(it);
  pDoc->m_pDocTemplate = nullptr;
}

void CDocTemplate::CloseAllDocuments(BOOL) {
  while (!m_docList.empty()) {
    CDocument* d = m_docList.front();
    d->OnCloseDocument();
    // OnCloseDocument may have deleted d, so only the pointer value is compared. Without this
    // removal the loop would not end.
    if (!m_docList.empty() && m_docList.front() == d) RemoveDocument(d);  // a document that stays
  }
}

CDocument* CDocTemplate::CreateNewDocument() {
  CObject* object = m_pDocClass ? m_pDocClass->CreateObject() : nullptr;
  auto* doc = dynamic_cast<CDocument*>(object);
  if (!doc) {
    delete object;
    return nullptr;
  }
  AddDocument(doc);
  return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther) {
  CObject* object = m_pFrameClass ? m_pFrameClass->CreateObject() : nullptr;
  auto* frame = dynamic_cast<CFrameWnd*>(object);
  if (!frame) {
    delete object;
    return nullptr;
  }
  CCreateContext context;
  context.m_pCurrentFrame = pOther;
  context.m_pCurrentDoc = pDoc;
  context.m_pNewViewClass = m_pViewClass;
  context.m_pNewDocTemplate = this;
  if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW, nullptr, &context)) return nullptr;  // deleted itself
  return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible) {
  if (pFrame) pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

void CSingleDocTemplate::AddDocument(CDocument* pDoc) {
  if (!m_docList.empty() && m_docList.front() != pDoc) return;  // one at a time
  CDocTemplate::AddDocument(pDoc);
}

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible) {
  CDocument* doc = m_docList.empty() ? nullptr : m_docList.front();
  CFrameWnd* frame = nullptr;
  bool created = false;
  if (doc) {
    if (!doc->SaveModified()) return nullptr;
    POSITION pos = doc->GetFirstViewPosition();
    // With no view the frame stays null, which the steps after a successful load accept.
    if (CView* v = doc->GetNextView(pos)) frame = v->GetParentFrame();
  } else {
    doc = CreateNewDocument();
    if (!doc) return nullptr;
    created = true;
    frame = CreateNewFrame(doc, nullptr);
    if (!frame) {
      RemoveDocument(doc);
      delete doc;
      return nullptr;
    }
  }
  BOOL ok = lpszPathName ? doc->OnOpenDocument(lpszPathName) : doc->OnNewDocument();
  if (!ok) {
    // Only what this call made is torn down; a reused document stays listed after a failure.
    if (created) {
      BOOL autoDelete = doc->m_bAutoDelete;
      // Cleared so that code honouring the flag while the window goes leaves the document alive
      // for the lines below.
      doc->m_bAutoDelete = FALSE;
      if (frame->m_hWnd) frame->DestroyWindow();
      RemoveDocument(doc);
      if (autoDelete) delete doc;
    }
    return nullptr;
  }
  // Set only after success, so a failed open does not record the new path.
  if (lpszPathName) doc->SetPathName(lpszPathName);
  if (CWinApp* app = AfxGetApp(); app && frame && !app->m_pMainWnd) app->m_pMainWnd = frame;
  InitialUpdateFrame(frame, doc, bMakeVisible);
  return doc;
}
