/*
 * Answers document requests with fixed failure values and leaves the trees and lists passed in
 * untouched. Only OnCloseDocument does work, by handing over to CDocument.
 */
#include "app/shell/VorbelDoc.h"

// Lets the framework create the document from its run-time class, which needs the default
// constructor.
IMPLEMENT_DYNCREATE(CVorbelDoc, CDocument)

BEGIN_MESSAGE_MAP(CVorbelDoc, CDocument)
END_MESSAGE_MAP()

CVorbelDoc::CVorbelDoc() = default;
CVorbelDoc::~CVorbelDoc() = default;

BOOL CVorbelDoc::OnNewDocument() { return FALSE; }
BOOL CVorbelDoc::OnOpenDocument(LPCTSTR) { return FALSE; }
BOOL CVorbelDoc::OnSaveDocument(LPCTSTR) { return FALSE; }
void CVorbelDoc::OnCloseDocument() { CDocument::OnCloseDocument(); }
void CVorbelDoc::DoCloseDocument(BOOL, BOOL) {}
// E_NOTIMPL is a failure code, so callers that test with FAILED take their error path.
HRESULT CVorbelDoc::OpenAndLoadLocked(CDataProvider*, LPCTSTR, CTodoTree*, CPlaceItems*, CTodoViewIndexItems*, BOOL,
                                      BOOL) {
  return E_NOTIMPL;
}
HRESULT CVorbelDoc::OpenAndLoad(CDataProvider*, LPCTSTR, CTodoTree*, CPlaceItems*, CTodoViewIndexItems*, BOOL, BOOL) {
  return E_NOTIMPL;
}
HRESULT CVorbelDoc::CreateFirstTask(CDataProvider*) { return E_NOTIMPL; }
HRESULT CVorbelDoc::DoLoadData(CDataProvider*, CTodoTree*, CPlaceItems*, CTodoViewIndexItems*) { return E_NOTIMPL; }
HRESULT CVorbelDoc::LoadData(CDataProvider*, CTodoTree*, CPlaceItems*, CTodoViewIndexItems*) { return E_NOTIMPL; }
// The kind is not written, so a caller has to set its variable before the call and rely on the
// return value.
BOOL CVorbelDoc::CheckDataFile(LPCTSTR, BOOL, DATA_FILE_KIND*) { return FALSE; }
HRESULT CVorbelDoc::CreateDefaultDataFile(LPCTSTR, LPCTSTR, LPCTSTR, BOOL, BOOL, BOOL, BOOL) { return E_NOTIMPL; }
// FALSE tells the caller that the error has not been dealt with here; the pointer may be null.
void CVorbelDoc::ReportDataError(CDataProvider*, HRESULT, BOOL* pbHandled) {
  if (pbHandled != nullptr) *pbHandled = FALSE;
}
BOOL CVorbelDoc::IsDataFileOpened() { return FALSE; }
BOOL CVorbelDoc::GetLastLoadFailed() { return FALSE; }
void CVorbelDoc::SetLastLoadFailed(BOOL) {}
void CVorbelDoc::SetLockTries(int) {}
void CVorbelDoc::OnFileRefresh() {}

BOOL IsFolderWritable(LPCTSTR) { return FALSE; }
CString GetStorageReport(LPCTSTR) { return CString(); }
