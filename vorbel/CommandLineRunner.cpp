#include "vorbel/CommandLineRunner.h"

#include "app/AppContext.h"
#include "app/AppMessages.h"
#include "app/JobScope.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "platform/gui/Activation.h"
#include "platform/gui/EndRequest.h"
#include "platform/gui/Message.h"
#include "platform/gui/Timer.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/Window.h"
#include "platform/gui/host/ScreenHost.h"
#include "platform/shell/DocListDocTemplate.h"
#include "platform/system/Path.h"
#include "resources/include/shell.rh"
#include "storage/DataProvider.h"
#include "storage/MainLog.h"
#include "ui/dialogs/DlgProgress.h"
#include "ui/dialogs/InPlaceEdit.h"
#include "vorbel/CommandLineArgs.h"
#include "vorbel/CommandLineQueue.h"
#include "vorbel/NotifyProtocol.h"
#include "vorbel/NotifyWIndow.h"
#include "vorbel/ProgramMarks.h"
#include "vorbel/VorbelApp.h"

#include <chrono>
#include <optional>

namespace {

CCommandLineQueue* g_queue = nullptr;
bool g_started = false;
bool g_carrying = false;
// The line being carried out while g_carrying; null once its end was told
// before it was over (a headless program's box that nobody answers).
const COMMAND_LINE* g_carryingLine = nullptr;
// The file an open is under way for (the served file while nothing is open).
CString g_opening;
// Since when the program waits on the person while lines wait.
std::optional<std::chrono::steady_clock::time_point> g_personSince;

HWND RunnerNotifyWindow() {
  CNotifyWIndow* notify = CNotifyWIndow::Get();
  return notify != nullptr ? notify->GetWindowHandle() : nullptr;
}

HWND CarryingMainWindow() {
  CWnd* main = AfxGetMainWnd();
  return main != nullptr && ::IsWindow(main->GetSafeHwnd()) ? main->GetSafeHwnd() : nullptr;
}

CDocListDocTemplate* RunnerDocListTemplate() { return CDocListDocTemplate::OfApp(AfxGetApp()); }

// File > Open's list over an open file: the person is choosing.
bool IsDocListOverAFile() {
  CDocListDocTemplate* docList = RunnerDocListTemplate();
  CDocList* list = docList != nullptr ? docList->GetDocList() : nullptr;
  return list != nullptr && list->GetSafeHwnd() != nullptr && list->IsWindowVisible() &&
         GetAppContext().GetProvider() != nullptr;
}

bool IsPersonWaiting() {
  int level = 0;
  const HWND loop = platform::gui::InnermostModalLoop(&level);
  // A job's progress window runs a loop too: that one waits on the job.
  if (loop != nullptr && loop != CDlgProgress::GetActiveHwnd()) return true;
  CNotifyWIndow* notify = CNotifyWIndow::Get();
  if (notify != nullptr && notify->GetPopupCount() > 0) return true;
  return CInPlaceEdit::IsAnyHeld() || GetCapture() != nullptr || IsDocListOverAFile();
}

bool IsJobUnderWay() {
  return CJobScope::IsAnyOpen() || CDlgProgress::IsAnyActive() || CNotifyWIndow::IsSyncInProgress() ||
         GetAppContext().IsDataBeingLoaded();
}

// One of the texts of a line not carried out, filled in.
template <typename... Args>
CString Words(UINT id, Args... args) {
  CString format, text;
  format.LoadString(id);
  text.Format(format, args...);
  return text;
}

// The lines that have waited longer than a person nobody sees can answer.
void FailUnanswered() {
  const auto now = std::chrono::steady_clock::now();
  if (!g_personSince) g_personSince = now;
  const auto bound = std::chrono::milliseconds(CCommandLineRunner::kUnansweredMs);
  if (now - *g_personSince < bound) return;
  GetLog()->Write(u"The program waits for an answer that nobody can give (it has no display): the command lines "
                  u"that waited for it fail.");
  g_queue->FailWaiting(CCommandLineQueue::Now() - std::chrono::nanoseconds(bound).count(),
                       HRESULT_FROM_WIN32(ERROR_TIMEOUT), Words(IDS_LINE_UNANSWERED));
  // The line whose carrying out waits beneath: its start hears it now, and
  // that it may still be done. What the line comes to later is not told again.
  if (g_carryingLine != nullptr && g_carryingLine->nID != 0) {
    CCommandLineRunner::Finish(*g_carryingLine, HRESULT_FROM_WIN32(ERROR_TIMEOUT),
                               CCommandLineRunner::WORDS{Words(IDS_LINE_UNANSWERED_BEGUN)});
    g_carryingLine = nullptr;
  }
}

}  // namespace

void CCommandLineRunner::SetQueue(CCommandLineQueue* pQueue) {
  g_queue = pQueue;
  if (pQueue == nullptr) {
    g_started = false;
    g_opening.Empty();
    g_personSince.reset();
  }
}

CCommandLineQueue* CCommandLineRunner::GetQueue() { return g_queue; }

void CCommandLineRunner::Started() {
  g_started = true;
  ServedFileChanged();
  Wake();
}

void CCommandLineRunner::Wake() {
  HWND notify = RunnerNotifyWindow();
  if (g_queue != nullptr && notify != nullptr) SetTimer(notify, kTimerId, kTimerMs, nullptr);
}

CCommandLineRunner::Hold CCommandLineRunner::WhatHolds() {
  if (platform::gui::IsEndRequested()) return Hold::kEnding;
  // Also while the program starts: a box of its start may wait on the person.
  if (IsPersonWaiting()) return Hold::kPerson;
  if (!g_started) return Hold::kNotStarted;
  // Anything else beneath this handler (a wait that takes in sent messages) is no place to open a file either.
  if (IsJobUnderWay() || platform::gui::MessageNesting() > 1) return Hold::kJob;
  return Hold::kNone;
}

void CCommandLineRunner::OnTimer() {
  HWND notify = RunnerNotifyWindow();
  const Hold hold = WhatHolds();
  BOOL waiting = FALSE;
  const bool linesWait = g_queue != nullptr && (g_carrying || (SUCCEEDED(g_queue->HasWaiting(&waiting)) && waiting));
  if (!linesWait || hold == Hold::kEnding) {
    // Lines queued from now on wake it again; the program's end leaves them
    // to the start that runs in its place.
    if (notify != nullptr) KillTimer(notify, kTimerId);
    g_personSince.reset();
    return;
  }
  if (hold == Hold::kPerson && !platform::host::IsOnDesktop()) {
    FailUnanswered();
  } else if (hold != Hold::kPerson) {
    g_personSince.reset();
  }
  if (hold != Hold::kNone || g_carrying) return;
  COMMAND_LINE line;
  if (g_queue->TakeNext(ProcessMark(), &line) != S_OK) return;
  GetLog()->Write(u"Carrying out command line %I64d: %s", line.nID, line.strLine.GetString());
  g_carrying = true;
  g_carryingLine = &line;
  WORDS words;
  const HRESULT hr = CarryOut(line, &words);
  const bool told = g_carryingLine == nullptr;
  g_carrying = false;
  g_carryingLine = nullptr;
  if (!told) Finish(line, hr, words);
}

void CCommandLineRunner::Finish(const COMMAND_LINE& line, HRESULT hr, const WORDS& words) {
  if (g_queue == nullptr || line.nID == 0) return;
  if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED) && platform::gui::IsEndRequested()) {
    // Nothing of it was done: the start that runs in this program's place carries it out.
    GetLog()->Write(u"The program's end came before command line %I64d; it waits again.", line.nID);
    g_queue->PutBack(line.nID);
    return;
  }
  GetLog()->Write(u"Command line %I64d: 0x%.8X %s", line.nID, static_cast<unsigned>(hr), words.strText.GetString());
  // This process's own line, queued before it took the role: nobody reads
  // its end in the queue; the program says it itself.
  if (line.strStarter == ProcessMark()) {
    g_queue->Forget(line.nID);
    if (CVorbelApp* app = GetVorbelApp()) app->SayOwnLineNotCarriedOut(hr, words, line.strLine);
  } else {
    g_queue->Finish(line.nID, hr, words.strText, words.bSaidThere);
  }
}

void CCommandLineRunner::ServedFileChanged() {
  if (g_queue == nullptr) return;
  CDataProvider* store = GetAppContext().GetProvider();
  if (store != nullptr && store->GetFilePath() != nullptr && *store->GetFilePath() != 0) {
    g_queue->SetServed(ServedState::kFile, store->GetFilePath());
  } else if (!g_opening.IsEmpty()) {
    g_queue->SetServed(ServedState::kFile, g_opening);
  } else {
    g_queue->SetServed(g_started ? ServedState::kNone : ServedState::kStarting, nullptr);
  }
}

void CCommandLineRunner::NewFileAtStart() {
  if (g_queue != nullptr) g_queue->SetServed(ServedState::kNone, nullptr);
}

CCommandLineRunner::COpening::COpening(LPCTSTR lpszPath) : m_strPrevious(g_opening) {
  g_opening = lpszPath != nullptr ? lpszPath : u"";
  ServedFileChanged();
}

CCommandLineRunner::COpening::~COpening() {
  g_opening = m_strPrevious;
  ServedFileChanged();
}

HRESULT CCommandLineRunner::CarryOut(const COMMAND_LINE& line, WORDS* pWords) {
  *pWords = WORDS{};
  const CMDLINE_TASK_IDS ids = ReadCommandLine(line.strLine).ids;
  const CString file = line.strFile;
  CAppContext& context = GetAppContext();
  if (file.IsEmpty()) {
    pWords->strText = Words(IDS_LINE_NO_FILE_OPEN);
    return OPEN_FILE_E_NOT_TAKEN;
  }
  if (!context.IsCurrentFile(file)) {
    // The file is the person's choice, as a tap on a row of the document
    // list is: a list that shows goes.
    CDocListDocTemplate* docList = RunnerDocListTemplate();
    if (docList != nullptr) docList->CloseDocList();
    if (HWND main = CarryingMainWindow()) {
      GetLog()->Write(u"Sending WM_OPEN_FILE message...");
      ::SendMessage(main, WM_OPEN_FILE, reinterpret_cast<WPARAM>(file.GetString()), 0);
    } else if (docList != nullptr) {
      // No main window yet (the start's list shows): the template opens the
      // file and makes it; a file that fails to open brings the list back.
      GetLog()->Write(u"Opening the file through the document template...");
      docList->OpenDocumentFile(file, TRUE);
    }
    if (!context.IsCurrentFile(file)) {
      // The end cut the open short, nothing of the line done.
      if (platform::gui::IsEndRequested()) return HRESULT_FROM_WIN32(ERROR_CANCELLED);
      pWords->strText = Words(IDS_LINE_OPEN_FAILED, platform::ShownPath(file.GetString()).c_str());
      pWords->bSaidThere = TRUE;
      return HRESULT_FROM_WIN32(ERROR_OPEN_FAILED);
    }
  } else {
    GetLog()->Write(u"The file is already open.");
  }
  if (!HasTaskSwitches(ids)) return S_OK;
  return ApplyTaskSwitches(ids, file, pWords);
}

HRESULT CCommandLineRunner::ApplyTaskSwitches(const CMDLINE_TASK_IDS& ids, LPCTSTR lpszFile, WORDS* pWords) {
  *pWords = WORDS{};
  const bool complete = ids.nCompleteTaskID > 0;
  const LONG id = complete ? ids.nCompleteTaskID : ids.nGotoTaskID;
  CTodoTree* tree = GetAppContext().GetTodoTree();
  CTodoItem* item = tree != nullptr && id > 0 ? tree->FindItem(nullptr, id) : nullptr;
  if (item == nullptr) {
    pWords->strText = Words(IDS_LINE_NO_SUCH_TASK, platform::ShownPath(lpszFile).c_str(), static_cast<int>(id));
    return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  }
  if (complete && (item->GetIsComplete() || item->GetHideInToDo())) {
    pWords->strText = Words(IDS_LINE_TASK_NOT_OPEN, static_cast<int>(id), platform::ShownPath(lpszFile).c_str());
    return OPEN_FILE_E_NOT_TAKEN;
  }
  HWND main = CarryingMainWindow();
  if (main == nullptr) {
    pWords->strText = Words(IDS_LINE_NO_WINDOW, static_cast<int>(id));
    return OPEN_FILE_E_NOT_TAKEN;
  }
  const auto hr = static_cast<HRESULT>(::SendMessage(main, WM_POST_FILE_OPEN, reinterpret_cast<WPARAM>(&ids), 0));
  if (FAILED(hr)) {
    pWords->strText = Words(IDS_LINE_COMPLETION_FAILED, static_cast<int>(id), platform::ShownPath(lpszFile).c_str());
    pWords->bSaidThere = TRUE;
  }
  return hr;
}
