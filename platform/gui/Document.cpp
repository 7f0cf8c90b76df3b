/*
 * Keeps a document's path, title, modified flag and views, and closes it together with the frames
 * that show it. AddView and RemoveView keep the list and the view's m_pDocument in step, and the
 * destructor cuts the links to views and template. The base versions of new, open and save only
 * reset state and report success; they touch no file.
 */
#include "platform/gui/Document.h"

#include "platform/gui/DocTemplate.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/View.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
END_MESSAGE_MAP()

CDocument::CDocument() = default;

CDocument::~CDocument() {
  for (CView* v : m_viewList) v->m_pDocument = nullptr;
  if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

BOOL CDocument::OnNewDocument() {
  DeleteContents();
  // The title is left as it was; only SetTitle changes it.
  m_strPathName.Empty();
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCTSTR) {
  DeleteContents();
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCTSTR) {
  SetModifiedFlag(FALSE);
  return TRUE;
}

void CDocument::OnCloseDocument() {
  // The frames go first; a frame's views leave this list as they go.
  BOOL autoDelete = m_bAutoDelete;
  m_bAutoDelete = FALSE;  // not while its frames are closing
  // Destroying a frame can remove several views at once, so each pass starts again from the front
  // instead of iterating.
  while (!m_viewList.empty()) {
    CView* view = m_viewList.front();
    CFrameWnd* frame = view->GetParentFrame();
    if (frame && frame->m_hWnd) {
      frame->DestroyWindow();
    } else if (view->m_hWnd) {
      view->DestroyWindow();
    }
    if (!m_viewList.empty() && m_viewList.front() == view) RemoveView(view);  // a view without a window
  }
  m_bAutoDelete = autoDelete;
  DeleteContents();
  // The last step, because no member may be used after it; callers must not touch an auto-delete
  // document once this returns.
  if (m_bAutoDelete) delete this;
}

void CDocument::DeleteContents() {}
BOOL CDocument::SaveModified() { return TRUE; }

void CDocument::SetPathName(LPCTSTR lpszPathName, BOOL) {
  m_strPathName = lpszPathName;
  CString title = m_strPathName;
  // The later separator of either kind wins: for C:\a/b.txt the indexes are 2 and 4, so the title
  // is b.txt. With no separator the whole path becomes the title.
  int slash = std::max(title.ReverseFind(u'\\'), title.ReverseFind(u'/'));
  if (slash >= 0) title = title.Mid(slash + 1);
  SetTitle(title);
}

void CDocument::SetTitle(LPCTSTR lpszTitle) { m_strTitle = lpszTitle; }

void CDocument::AddView(CView* pView) {
  if (!pView || std::find(m_viewList.begin(), m_viewList.end(), pView) != m_viewList.end()) return;
  m_viewList.push_back(pView);
  pView->m_pDocument = this;
}

void CDocument::RemoveView(CView* pView) {
  auto it = std::find(m_viewList.begin(), m_viewList.end(), pView);
  if (it == m_viewList.end()) return;
  m_viewList.erase(it);
  pView->m_pDocument = nullptr;
}

// A position is the index of the next view plus one; null ends the walk.
POSITION CDocument::GetFirstViewPosition() const {
  return m_viewList.empty() ? nullptr : (POSITION)(UINT_PTR)1;
}

CView* CDocument::GetNextView(POSITION& rPosition) const {
  auto index = (std::size_t)(UINT_PTR)rPosition - 1;
  // A null position has wrapped to a huge index above, so it is tested before the list is read.
  if (!rPosition || index >= m_viewList.size()) {
    rPosition = nullptr;
    return nullptr;
  }
  CView* view = m_viewList[index];
  rPosition = index + 1 < m_viewList.size() ? (POSITION)(UINT_PTR)(index + 2) : nullptr;
  return view;
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint) {
  // Walks a copy, since an OnUpdate that adds or removes views would invalidate iterators into
  // m_viewList. A null sender means no view is skipped.
  std::vector<CView*> views = m_viewList;
  for (CView* v : views) {
    if (v != pSender) v->OnUpdate(pSender, lHint, pHint);
  }
}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
