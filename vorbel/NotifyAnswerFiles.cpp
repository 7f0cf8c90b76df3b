// The answer files of the notify window: lists and a task that another
// process asked for, written into the file it named.
//
// The requester names the file, so it is opened with care: a link is never
// followed, only a regular file (replaced) or a new one (made with the
// program's own permissions) is written. Text is UTF-16LE without byte-order
// mark, every line ended by CR LF; captions are quoted as the dataset format
// quotes them, so that a comma or a line break cannot split a row.
#include "app/AppContext.h"
#include "exchange/DatasetFormat.h"
#include "model/PlaceItem.h"
#include "model/PlaceItems.h"
#include "model/ReminderItem.h"
#include "model/TodoItem.h"
#include "model/TodoTree.h"
#include "platform/system/Path.h"
#include "storage/DataProvider.h"
#include "storage/MainLog.h"
#include "vorbel/NotifyWIndow.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Turns an errno into a failing HRESULT. HRESULT_FROM_WIN32 maps 0 to S_OK, so an errno without a
// Win32 counterpart becomes ERROR_WRITE_FAULT; otherwise the failure would reach the caller as
// success.
HRESULT HResultFromErrno(int err) {
  DWORD code = Win32ErrorFromErrno(err);
  return HRESULT_FROM_WIN32(code != 0 ? code : ERROR_WRITE_FAULT);
}

// One answer file, used in the order Open, append text, Finish. The rows gather in memory and go
// out in Finish; an object dropped before that leaves the file empty, as Open has already
// truncated it. m_fd is -1 whenever no file is held.
class CAnswerFile {
 public:
  ~CAnswerFile() {
    if (m_fd >= 0) close(m_fd);
  }

  // Returns S_OK only with an empty regular file open; on every failure m_fd is -1 again. The text
  // in what serves the log alone.
  HRESULT Open(const CString& path, LPCTSTR what) {
    GetLog()->Write(u"Saving %s to %s", what, path.GetString());
    std::filesystem::path host = platform::HostPath(path.GetString());
    HRESULT hr = S_OK;
    if (path.IsEmpty()) {
      hr = HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    } else {
      // O_NONBLOCK: a FIFO planted under the name must not hang the program.
      m_fd = open(host.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
      struct stat st {};
      if (m_fd < 0) {
        hr = HResultFromErrno(errno);
      } else if (fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // Checked on the open descriptor, not on the name, so the file examined is the one
        // written. O_TRUNC is absent from the open because nothing may be emptied before this test
        // has passed.
        hr = HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
      } else if (fcntl(m_fd, F_SETFL, 0) != 0 || ftruncate(m_fd, 0) != 0) {
        hr = HResultFromErrno(errno);
      }
    }
    if (FAILED(hr)) {
      GetLog()->Error(u"Unable to open/create file, error = %i", (int)HRESULT_CODE(hr));
      if (m_fd >= 0) close(m_fd);
      m_fd = -1;
    }
    return hr;
  }

  // The whole text gathered so far, not just the current line: callers may append to it but must
  // not clear it.
  std::u16string& Line() { return m_text; }
  void EndLine() { m_text += u"\r\n"; }
  void WriteLine(LPCTSTR text) {
    m_text += text;
    EndLine();
  }

  // Sends the gathered text as the bytes it has in memory, two per character: "[Places]" with its
  // CR LF is 10 characters, so 20 bytes. Needs a successful Open before it.
  HRESULT Finish() {
    const char* bytes = reinterpret_cast<const char*>(m_text.data());
    size_t left = m_text.size() * sizeof(char16_t);
    while (left > 0) {
      ssize_t written = write(m_fd, bytes, left);
      // A signal that came before any byte was written is no failure; the same bytes are tried
      // again.
      if (written < 0 && errno == EINTR) continue;
      // A write of 0 bytes counts as a failure too, or the loop would never end. The descriptor
      // stays open here and the destructor closes it.
      if (written <= 0) {
        HRESULT hr = written < 0 ? HResultFromErrno(errno) : HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
        GetLog()->Error(u"Error writing data to a file = (%i)", (int)HRESULT_CODE(hr));
        return hr;
      }
      // A write may take only part: of 20 bytes with 12 taken, the next turn starts at byte 12
      // with 8 left.
      bytes += written;
      left -= (size_t)written;
    }
    // Some file systems report a failed write only at the close, so success waits for it. m_fd is
    // reset either way, which keeps the destructor from closing the same number twice.
    if (close(m_fd) != 0) {
      m_fd = -1;
      return HResultFromErrno(errno);
    }
    m_fd = -1;
    return S_OK;
  }

 private:
  int m_fd = -1;
  std::u16string m_text;
};

// "<id>,<caption>" with the caption quoted for the dataset reader.
void IdCaptionLine(CAnswerFile& file, LONG id, const CString& caption) {
  AppendInt64(file.Line(), id);
  file.Line() += u',';
  AppendQuotedValue(file.Line(), caption.GetString(), (size_t)caption.GetLength());
  file.EndLine();
}

// The count is that of the data rows, without section and column headings, and is logged only once
// the file is closed.
HRESULT Finish(CAnswerFile& file, int count) {
  HRESULT hr = file.Finish();
  if (SUCCEEDED(hr)) GetLog()->Write(u"Success, %i items written.", count);
  return hr;
}

}  // namespace

HRESULT CNotifyWIndow::WritePlaces(const CNotifyBlock& block) {
  CString answer;
  DWORD withHidden = 0;
  // Request and model are checked before Open, so a refused request leaves the named file
  // untouched.
  if (!block.Path(GETPLACES_ANSWER_OFFSET, &answer) || !block.U32(GETPLACES_HIDDEN_OFFSET, &withHidden)) return E_INVALIDARG;
  CPlaceItems* places = GetAppContext().GetPlaces();
  if (places == nullptr) return E_UNEXPECTED;
  CAnswerFile file;
  HRESULT hr = file.Open(answer, u"places");
  if (FAILED(hr)) return hr;
  file.WriteLine(u"[Places]");
  file.WriteLine(u"PlaceID,Caption");
  int count = 0;
  for (int i = 0; i < places->GetCount(); ++i) {
    CPlaceItem* place = places->GetAt(i);
    // Any nonzero withHidden lets the hidden places through as well.
    if (place == nullptr || (place->GetHideFromItemProps() && withHidden == 0)) continue;
    IdCaptionLine(file, place->GetID(), place->GetCaption());
    ++count;
  }
  return Finish(file, count);
}

HRESULT CNotifyWIndow::WriteRootItems(const CNotifyBlock& block) {
  CString answer;
  if (!block.Path(GETROOTITEMS_ANSWER_OFFSET, &answer)) return E_INVALIDARG;
  CTodoTree* tree = GetAppContext().GetTodoTree();
  if (tree == nullptr) return E_UNEXPECTED;
  CAnswerFile file;
  HRESULT hr = file.Open(answer, u"root items");
  if (FAILED(hr)) return hr;
  file.WriteLine(u"[TodoItems]");
  file.WriteLine(u"TodoItemID,Caption");
  int count = 0;
  // Goes over the tree's own entries only, without descending into any item.
  for (int i = 0; i < tree->GetCount(); ++i) {
    CTodoItem* item = tree->GetAt(i);
    if (item == nullptr) continue;
    IdCaptionLine(file, item->GetID(), item->GetCaption());
    ++count;
  }
  return Finish(file, count);
}

HRESULT CNotifyWIndow::WriteReminderList(const CNotifyBlock& block) {
  CString answer;
  LONGLONG stamp = 0;
  if (!block.Path(REM_GETLIST_ANSWER_OFFSET, &answer) || !block.I64(REM_GETLIST_STAMP_OFFSET, &stamp)) return E_INVALIDARG;
  CAppContext& context = GetAppContext();
  CTodoTree* tree = context.GetTodoTree();
  CDataProvider* provider = context.GetProvider();
  if (tree == nullptr || provider == nullptr) return E_UNEXPECTED;
  CAnswerFile file;
  HRESULT hr = file.Open(answer, u"reminders");
  if (FAILED(hr)) return hr;
  file.WriteLine(u"[System]");
  file.WriteLine(u"CurTimeStamp");
  // A requester that sends this number back as its stamp gets only items with a higher version.
  AppendInt64(file.Line(), provider->GetCurrentVersion());
  file.EndLine();
  file.WriteLine(u"[ReminderInfos]");
  file.WriteLine(u"ReminderID,TodoItemID,ReminderDateTime,NextAlert");
  // The callback captures nothing, so the file, the stamp and the running count reach it through
  // the context pointer.
  struct Infos {
    CAnswerFile* file;
    LONGLONG stamp;
    int count;
  } infos{&file, stamp, 0};
  tree->TraversePreOrder(
      [](CTodoTree*, CTodoItem* item, int, void* context) -> DWORD {
        auto* infos = static_cast<Infos*>(context);
        CReminderItem* reminder = item->GetReminder();
        // The version compared is the item's, not the reminder's, and must exceed the stamp: with
        // stamp 40, version 40 is skipped and 41 is written.
        if (item->GetVer() <= infos->stamp || reminder == nullptr || reminder->GetReminderState() != 1) return 0;
        std::u16string& line = infos->file->Line();
        AppendInt64(line, reminder->GetID());
        line += u',';
        AppendInt64(line, reminder->GetTodoItemID());
        line += u',';
        AppendFixed(line, reminder->GetReminderDateTime(), 9);
        line += u',';
        AppendFixed(line, reminder->GetNextAlertDateTime(), 9);
        infos->file->EndLine();
        ++infos->count;
        return 0;
      },
      nullptr, &infos);
  return Finish(file, infos.count);
}

HRESULT CNotifyWIndow::WriteTodoItem(const CNotifyBlock& block) {
  CString answer;
  LONG todoId = 0;
  if (!block.Path(REM_TODO_ANSWER_OFFSET, &answer) || !block.I32(REM_TODO_ITEM_OFFSET, &todoId)) return E_INVALIDARG;
  CTodoTree* tree = GetAppContext().GetTodoTree();
  CTodoItem* item = tree != nullptr ? tree->FindItem(nullptr, todoId) : nullptr;
  // A missing tree gets the same answer as an unknown task.
  if (item == nullptr) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  CAnswerFile file;
  HRESULT hr = file.Open(answer, u"to-do item");
  if (FAILED(hr)) return hr;
  file.WriteLine(u"[Todo]");
  file.WriteLine(u"TodoItem");
  // The buffer takes its size from the item first, because ToByteArray is given no length to check
  // against.
  std::vector<BYTE> record(item->GetByteSize());
  item->ToByteArray(record.data());
  AppendHex(file.Line(), record.data(), record.size(), false);
  file.EndLine();
  hr = file.Finish();
  if (SUCCEEDED(hr)) GetLog()->Write(u"Success, to-do item written.");
  return hr;
}
