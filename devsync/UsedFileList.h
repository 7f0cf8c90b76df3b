// CUsedFileList: the device sync library's list of data files in use by this
// process (the used-files list that the difference extractor and the
// database updater register their file in). A file stays listed 3000 ms
// after its work ends (RemoveDelayed), so that a quick change test right
// after a transfer answers "not modified" instead of opening the file again.
//
// Paths are compared character for character. Thread-safe.
#pragma once

#include "exchange/UsedFiles.h"
#include "platform/base/String.h"
#include "platform/system/CriticalSection.h"

#include <condition_variable>
#include <list>
#include <mutex>

class CUsedFileList : public CUsedFiles {
 public:
  static constexpr DWORD kRemoveDelay = 3000;

  CUsedFileList();
  ~CUsedFileList() override;
  CUsedFileList(const CUsedFileList&) = delete;
  CUsedFileList& operator=(const CUsedFileList&) = delete;

  // TRUE when the path was added; FALSE when it is listed already.
  BOOL Add(LPCTSTR path) override;
  void Remove(LPCTSTR path);
  // Removes the path after kRemoveDelay on a thread of its own.
  void RemoveDelayed(LPCTSTR path) override;
  BOOL Find(LPCTSTR path);
  // Carries out the pending delayed removals at once and waits for their
  // threads (library unload).
  void Shutdown();

 private:
  static DWORD RemoveUsedFileThreadProc(LPVOID parameter);

  CRITICAL_SECTION m_lock;
  std::list<CString> m_paths;
  std::mutex m_delayLock;
  std::condition_variable m_delayChanged;
  int m_nPending = 0;
  bool m_bStopping = false;
};
