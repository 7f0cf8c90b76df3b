#include "ui/dialogs/DlgPurge.h"

#include "app/AppContext.h"
#include "app/TaskRelease.h"
#include "model/ModelHost.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "platform/gui/CmdUI.h"
#include "platform/gui/MessageMap.h"
#include "platform/gui/Window.h"
#include "resources/include/purge.rh"
#include "resources/include/task_panels.rh"
#include "storage/CommonHelpers.h"
#include "storage/DataProvider.h"
#include "storage/MainLog.h"
#include "ui/dialogs/DialogLayout.h"
#include "ui/dialogs/DlgPurgeList.h"

#include <cmath>
#include <optional>
#include <tuple>

namespace {

using dialog_layout::kMargin;

// The height of a check box or radio button `width` wide whose text wraps
// beside its box.
int ChoiceHeight(CWnd& choice, int width) {
  SIZE ideal{width, 0};
  choice.SendMessage(BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal));
  return ideal.cy;
}

// While the purge runs, its confirmation list is this dialog's list; every
// other request goes to the user interface that was installed. The purge
// asks the model's host for the list: that is the dialog's context then.
class CPurgeListUi : public IAppContextUi {
 public:
  CPurgeListUi(CAppContext& context, CWnd* owner)
      : m_context(context), m_pOwner(owner), m_pPrevious(context.GetUi()) {
    m_context.SetUi(this);
    m_host.emplace(&m_context);
  }
  ~CPurgeListUi() override {
    m_release.reset();
    m_host.reset();
    m_context.SetUi(m_pPrevious);
  }
  CPurgeListUi(const CPurgeListUi&) = delete;
  CPurgeListUi& operator=(const CPurgeListUi&) = delete;

  int ShowPurgeList(const std::function<void(IPurgeListFill&)>& fill) override {
    CDlgPurgeList list([&fill](CDlgPurgeList& dialog) { fill(dialog); }, m_pOwner, m_context);
    const int answer = static_cast<int>(list.DoModal());
    // Confirmed: the checked tasks are deleted next, and whatever holds one
    // lets go of it first, until the purge is over.
    if (answer == IDOK) m_release.emplace(m_context, nullptr, m_pOwner->GetSafeHwnd());
    return answer;
  }
  void ShowInformation(LPCTSTR text) override { m_pPrevious->ShowInformation(text); }
  void BeginWaitCursor() override { m_pPrevious->BeginWaitCursor(); }
  void EndWaitCursor() override { m_pPrevious->EndWaitCursor(); }
  void SendToDescendants(UINT message, WPARAM wParam, LPARAM lParam) override {
    m_pPrevious->SendToDescendants(message, wParam, lParam);
  }
  void PostToMainFrame(UINT message, WPARAM wParam, LPARAM lParam) override {
    m_pPrevious->PostToMainFrame(message, wParam, lParam);
  }

 private:
  CAppContext& m_context;
  CWnd* m_pOwner;
  IAppContextUi* m_pPrevious;
  std::optional<CScopedModelHost> m_host;
  std::optional<CTaskRelease> m_release;
};

}  // namespace

void CDlgPurge::SetRadio(int id, BOOL on) {
  ::SendMessage(::GetDlgItem(m_hWnd, id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

BEGIN_MESSAGE_MAP(CDlgPurge, CScrollDialog)
  ON_COMMAND(ID_CANCEL_CHANGES, &CDlgPurge::OnCancel)
  ON_UPDATE_COMMAND_UI(ID_CANCEL_CHANGES, &CDlgPurge::OnUpdateAlways)
  ON_UPDATE_COMMAND_UI(IDOK, &CDlgPurge::OnUpdateAlways)
END_MESSAGE_MAP()

void CDlgPurge::OnUpdateAlways(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

CDlgPurge::CDlgPurge(CTodoItem* branch, CUndoStep* undoStep, CWnd* pParent, CAppContext& context)
    : CScrollDialog(IDD, pParent), m_context(context), m_pBranch(branch), m_pUndoStep(undoStep) {}

CDlgPurge::~CDlgPurge() = default;

void CDlgPurge::DoDataExchange(CDataExchange* pDX) {
  CScrollDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PURGE_SUBTASKS, m_subtasks);
  DDX_Control(pDX, IDC_PURGE_DATE, m_date);
  DDX_Control(pDX, IDC_PURGE_DATE_LABEL, m_dateLabel);
  DDX_Control(pDX, IDCANCEL, m_cancel);
  DDX_Control(pDX, IDOK, m_ok);
}

BOOL CDlgPurge::OnInitDialog() {
  CScrollDialog::OnInitDialog();
  dialog_layout::FillScreen(*this);
  m_commandBar.Create(this);
  const BOOL branch = m_pBranch != nullptr;
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PURGE_BRANCH), branch);
  SetRadio(IDC_PURGE_BRANCH, branch);
  SetRadio(IDC_PURGE_ENTIRE, !branch);
  m_date.SetTime(COleDateTime(std::floor(COleDateTime::GetCurrentTime().m_dt) - kDefaultAgeDays));
  m_subtasks.SetCheck(BST_CHECKED);
  UpdateScrollRange();
  m_bReady = TRUE;
  LayOut();
  return TRUE;
}

void CDlgPurge::OnOK() {
  // The tree changes in place and the pages have let go of their rows: a
  // job until the opener has built them again.
  if (!m_job) m_job.emplace();
  COleDateTime cutoff;
  m_date.GetTime(cutoff);
  const BOOL entire = ::SendMessage(::GetDlgItem(m_hWnd, IDC_PURGE_ENTIRE), BM_GETCHECK, 0, 0) == BST_CHECKED;
  const BOOL keepWithOpen = m_subtasks.GetCheck() == BST_CHECKED;
  CAppContext& context = m_context;
  CTodoTree* tree = context.GetTodoTree();
  CDataProvider* provider = context.GetProvider();
  m_nPurged = 0;
  if (tree != nullptr && provider != nullptr) {
    // The count is what left the tree (and the file): a task unchecked in
    // the list or a failed save does not count.
    const int before = tree->GetItemCount(nullptr);
    int marked = 0;
    HRESULT hr;
    {
      CPurgeListUi listUi(context, this);
      hr = CTodoTree::PurgeCompletedItems(tree, entire ? nullptr : m_pBranch, provider, tree, cutoff, keepWithOpen,
                                          &marked, m_pUndoStep);
    }
    m_nPurged = before - tree->GetItemCount(nullptr);
    GetLog()->Write(u"CDlgPurge::OnOK(): %i marked, %i purged, hr = 0x%.8x", marked, m_nPurged,
                    static_cast<unsigned>(hr));
    if (FAILED(hr)) {
      const CBstr text = provider->GetLastErrorText();
      CheckResult(hr, text.Text(), nullptr);
    }
  }
  CJobScope::Reached(JobPoint::kHandOver);
  CScrollDialog::OnOK();
}

void CDlgPurge::PostNcDestroy() {
  CScrollDialog::PostNcDestroy();
  // After OK: the opener's rows are still to be rebuilt.
  if (m_nModalResult == IDOK) CJobScope::Reached(JobPoint::kWindowGone);
}

void CDlgPurge::LayOutChildren(int cx) {
  if (!m_bReady || m_ok.GetSafeHwnd() == nullptr) return;
  m_commandBar.Place();
  dialog_layout::StretchRow(*this, IDC_PURGE_DATE_LABEL, kMargin, cx - 2 * kMargin);
  // The choices below the date, each as tall as its text wrapped beside its
  // box: a one-line text keeps its box on its line.
  constexpr UINT kMove = SWP_NOZORDER | SWP_NOACTIVATE;
  int y = dialog_layout::ChildRect(*this, IDC_PURGE_DATE).bottom + kMargin;
  const RECT box = dialog_layout::ChildRect(*this, IDC_PURGE_SUBTASKS);
  for (auto [id, left, gapAfter] : {std::tuple{IDC_PURGE_BRANCH, kMargin, kMargin},
                                    std::tuple{IDC_PURGE_ENTIRE, kMargin, 2 * kMargin},
                                    std::tuple{IDC_PURGE_SUBTASKS, static_cast<int>(box.left), kMargin}}) {
    CWnd* choice = GetDlgItem(id);
    const int width = cx - left - kMargin;
    const int height = ChoiceHeight(*choice, width);
    choice->SetWindowPos(nullptr, left, y, width, height, kMove);
    y += height + gapAfter;
  }
  const RECT cancel = dialog_layout::ChildRect(*this, IDCANCEL);
  const int bw = cancel.right - cancel.left, bh = cancel.bottom - cancel.top;
  m_cancel.SetWindowPos(nullptr, cx - bw - kMargin, y, bw, bh, kMove);
  m_ok.SetWindowPos(nullptr, cx - 2 * bw - 3 * kMargin, y, bw, bh, kMove);
}
