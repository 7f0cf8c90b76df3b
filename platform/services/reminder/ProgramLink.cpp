/*
 * Turns requests and questions into messages to the program's window, and sorts the outcomes into
 * the enums by which the caller sends, keeps or gives up a request. The window is looked up afresh
 * for each operation. WhereItCanLand asks up to three questions in turn, while CheckStored has the
 * program write its reminder list to a file and reads it back. Both work on copies of the
 * request's data, because a send can handle messages that drop the original before it returns.
 */
#include "platform/services/reminder/ProgramLink.h"

#include "platform/gui/Message.h"
#include "platform/gui/Window.h"
#include "platform/services/ReminderServiceProtocol.h"
#include "platform/services/reminder/ReminderList.h"
#include "platform/services/reminder/TargetFile.h"
#include "platform/system/Home.h"
#include "platform/system/Path.h"

#include <cstring>
#include <filesystem>
#include <string>

namespace platform::reminder {

namespace {

HWND ProgramWindow() { return FindWindow(REMINDER_SERVICE_PROGRAM_WINDOW_CLASS, nullptr); }

// The path and its closing zero must fit the field: ReadPathField ensures that for a request's
// file, and CheckStored tests its answer path itself.
void PutPathField(std::vector<BYTE>& block, size_t offset, const std::u16string& path) {
  std::memcpy(block.data() + offset, path.c_str(), (path.size() + 1) * sizeof(char16_t));
}

// One send to the program's window; false (journaled "unanswered <what>
// <error>") when it failed or timed out.
bool Send(HWND program, UINT message, COPYDATASTRUCT* data, const std::string& what, DWORD timeoutMs,
          DWORD_PTR* result, CTryJournal& journal) {
  // Zero means that the send failed or timed out; the program's own answer is in *result, where 0
  // is an ordinary value.
  if (SendMessageTimeout(program, message, 0, reinterpret_cast<LPARAM>(data), SMTO_NORMAL, timeoutMs, result) != 0)
    return true;
  journal("unanswered " + what + " " + std::to_string(GetLastError()));
  return false;
}

// A question about the request's file in the FILE layout.
bool AskAboutFile(HWND program, ULONG_PTR code, const std::u16string& file, DWORD timeoutMs, LONG* answer,
                  CTryJournal& journal) {
  std::vector<BYTE> block(REM_PROGRAM_FILE_SIZE, 0);
  std::memcpy(block.data(), &REM_MESSAGE_VERSION, sizeof(DWORD));
  PutPathField(block, REM_PROGRAM_FILE_FILE_OFFSET, file);
  COPYDATASTRUCT data{code, static_cast<DWORD>(block.size()), block.data()};
  DWORD_PTR result = 0;
  if (!Send(program, WM_COPYDATA, &data, std::to_string(code), timeoutMs, &result, journal)) return false;
  *answer = static_cast<LONG>(static_cast<DWORD>(result));
  return true;
}

}  // namespace

SendResult SendToProgram(ULONG_PTR code, std::vector<BYTE>& block, DWORD timeoutMs, LONG* answer,
                         CTryJournal& journal) {
  const std::string name = std::to_string(code);
  HWND program = ProgramWindow();
  if (program == nullptr) {
    journal("unsent " + name);
    return SendResult::NoWindow;
  }
  DWORD_PTR result = 0;
  COPYDATASTRUCT data{code, static_cast<DWORD>(block.size()), block.data()};
  if (!Send(program, WM_COPYDATA, &data, name, timeoutMs, &result, journal)) return SendResult::Unanswered;
  *answer = static_cast<LONG>(static_cast<DWORD>(result));
  // This one answer is taken out here, so a caller that gets Answered never has to tell it apart
  // from a real result.
  if (*answer == REM_PROGRAM_ANSWER_JOB_RUNNING) {
    journal("kept " + name);
    return SendResult::Refused;
  }
  return SendResult::Answered;
}

Check CheckStored(PersonRequest request, DWORD timeoutMs, CTryJournal& journal) {
  const std::filesystem::path answerFile = platform::VorbelHome() / "VBQRemindSvc.reminders";
  const std::u16string answer = platform::PlatformPath(answerFile);
  // The answer path needs room for its zero, so REM_FILE_UNITS - 1 units is the longest that fits.
  // With a longer one no list can be asked for, and NotStored lets the request be sent instead of
  // waiting forever.
  if (answer.size() >= static_cast<size_t>(REM_FILE_UNITS)) return Check::NotStored;
  std::vector<BYTE> block(REM_PROGRAM_GET_LIST_SIZE, 0);
  std::memcpy(block.data(), &REM_MESSAGE_VERSION, sizeof(DWORD));
  PutPathField(block, REM_PROGRAM_GET_LIST_FILE_OFFSET, request.file);
  PutPathField(block, REM_PROGRAM_GET_LIST_ANSWER_OFFSET, answer);
  const LONGLONG everyStamp = -1;  // every task's reminder, whatever its stamp
  std::memcpy(block.data() + REM_PROGRAM_GET_LIST_STAMP_OFFSET, &everyStamp, sizeof(everyStamp));
  std::error_code ignored;
  // A list left from an earlier question must not be read as the answer to this one.
  std::filesystem::remove(answerFile, ignored);
  LONG listed = 0;
  // No window, no answer and a refusal beside a job all end here: none of them says anything about
  // the request, so the caller keeps it.
  if (SendToProgram(REM_PROGRAM_GET_LIST, block, timeoutMs, &listed, journal) != SendResult::Answered)
    return Check::Unasked;
  journal("answered " + std::to_string(REM_PROGRAM_GET_LIST) + " " + std::to_string(listed));
  std::vector<ActiveReminder> rows;
  // The file is opened only when the program answered 1, that it wrote the list.
  const bool read = listed == 1 && ReadReminderList(answerFile, rows);
  std::filesystem::remove(answerFile, ignored);
  if (!read) return Check::Unread;
  // Anything short of a clear yes counts as not stored, and the caller then sends the request
  // again.
  return ListShows(request, rows) == Holds::Yes ? Check::Stored : Check::NotStored;
}

// The questions run from general to particular: is a program there, is it loading, does it have
// this file open, does it have any file open. The first answer that settles the matter ends the
// call.
Landing WhereItCanLand(ULONG_PTR code, std::u16string file, DWORD timeoutMs, const bool& ended,
                       CTryJournal& journal) {
  HWND program = ProgramWindow();
  if (program == nullptr) {
    // With no program running, a missing file settles the request for good; otherwise a program
    // may still start with it.
    if (FileGone(file)) return Landing::FileGone;
    journal("unsent " + std::to_string(code));
    return Landing::NoProgram;
  }
  DWORD_PTR loading = 0;
  if (!Send(program, REM_PROGRAM_IS_DATA_LOADED, nullptr, std::to_string(REM_PROGRAM_IS_DATA_LOADED), timeoutMs,
            &loading, journal) ||
      ended) {
    // ended is a reference and is read after each send, since the service's end may have been
    // handled while that send waited.
    return Landing::Unknown;
  }
  if (loading != 0) return Landing::Loading;
  LONG open = 0;
  if (!AskAboutFile(program, REM_PROGRAM_FILE_IN_USE, file, timeoutMs, &open, journal) || ended)
    return Landing::Unknown;
  if (open == 1) return Landing::Now;
  // Looked at only once the program has said that it does not have the file open, so a file in use
  // is never reported gone.
  if (FileGone(file)) return Landing::FileGone;
  LONG type = 0;
  if (!AskAboutFile(program, REM_PROGRAM_GET_OPEN_FILE_TYPE, file, timeoutMs, &type, journal) || ended)
    return Landing::Unknown;
  return type != 0 ? Landing::AnotherFileOpen : Landing::NotOpen;
}

}  // namespace platform::reminder
