// CFrameWnd: the application's main window, holding the active view.
// Commands are routed frame -> active view -> its document -> template ->
// the frame itself -> the application. At idle time the frame refreshes its
// bars (children with ids AFX_IDW_CONTROLBAR_FIRST..LAST): each control in a
// bar is enabled, checked or renamed by the update handler of its id, and a
// button without any handler is disabled. Used on the thread of its window.
#pragma once

#include "platform/gui/CreateContext.h"
#include "platform/gui/Wnd.h"

class CView;
class CDocument;

class CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)

 public:
  CFrameWnd();
  ~CFrameWnd() override;

  BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
              const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr, LPCTSTR lpszMenuName = nullptr,
              DWORD dwExStyle = 0, CCreateContext* pContext = nullptr);
  // Title from string nIDResource (up to its first '\n').
  virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW, CWnd* pParentWnd = nullptr,
                         CCreateContext* pContext = nullptr);
  CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);
  void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);

  CView* GetActiveView() const { return m_pViewActive; }
  void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
  virtual CDocument* GetActiveDocument();
  // Refreshes the bars' controls from the update handlers.
  void UpdateControlBars(BOOL bDisableIfNoHndler = TRUE);

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  static const RECT rectDefault;

 protected:
  BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
  void PostNcDestroy() override;
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);

  CView* m_pViewActive = nullptr;
  CCreateContext* m_pCreateContext = nullptr;

  DECLARE_MESSAGE_MAP()
};
