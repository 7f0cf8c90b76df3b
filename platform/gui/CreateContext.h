// CCreateContext: what a frame needs to build its view for a document (the
// view's class, the document, the template), passed through creation.
#pragma once

struct CRuntimeClass;
class CDocument;
class CDocTemplate;
class CView;
class CFrameWnd;

struct CCreateContext {
  CRuntimeClass* m_pNewViewClass = nullptr;
  CDocument* m_pCurrentDoc = nullptr;
  CDocTemplate* m_pNewDocTemplate = nullptr;
  CView* m_pLastView = nullptr;
  CFrameWnd* m_pCurrentFrame = nullptr;
};

// Ids of the frame's children.
constexpr unsigned AFX_IDW_PANE_FIRST = 0xE900;
constexpr unsigned AFX_IDW_CONTROLBAR_FIRST = 0xE800;
constexpr unsigned AFX_IDW_CONTROLBAR_LAST = 0xE8FF;
