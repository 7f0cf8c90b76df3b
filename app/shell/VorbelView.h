// CVorbelView: the main frame's single view, a form view holding the tab strip
// of the three pages, the title line and the More button. It creates the pages
// once, switches between them and lays them out. Main thread only.
#pragma once

#include "platform/gui/FormView.h"

class CVorbelView : public CFormView {
  DECLARE_DYNCREATE(CVorbelView)

 public:
  CVorbelView();
  ~CVorbelView() override;

  CWnd* GetOutlinePage() const;
  CWnd* GetTodoPage() const;
  CWnd* GetPlacesPage() const;
  CWnd* GetActivePage() const;
  void ShowPage(int nIndex);
  void HidePage();
  void RecalcLayout(BOOL bForce);
  void OnSyncInProgress(BOOL bInProgress);

  void OnInitialUpdate() override;

 protected:
  DECLARE_MESSAGE_MAP()
};
