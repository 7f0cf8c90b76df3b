/*
 * A form view whose page getters return null and whose page, layout and sync calls do nothing;
 * only OnInitialUpdate acts, by passing on to CFormView. Callers have to test a page pointer
 * before using it.
 */
#include "app/shell/VorbelView.h"

IMPLEMENT_DYNCREATE(CVorbelView, CFormView)

BEGIN_MESSAGE_MAP(CVorbelView, CFormView)
END_MESSAGE_MAP()

CVorbelView::CVorbelView() : CFormView(130) {}
CVorbelView::~CVorbelView() = default;

CWnd* CVorbelView::GetOutlinePage() const { return nullptr; }
CWnd* CVorbelView::GetTodoPage() const { return nullptr; }
CWnd* CVorbelView::GetPlacesPage() const { return nullptr; }
CWnd* CVorbelView::GetActivePage() const { return nullptr; }
void CVorbelView::ShowPage(int) {}
void CVorbelView::HidePage() {}
void CVorbelView::RecalcLayout(BOOL) {}
void CVorbelView::OnSyncInProgress(BOOL) {}
void CVorbelView::OnInitialUpdate() { CFormView::OnInitialUpdate(); }
