// CVBQSyncFolder: the library's one ActiveSync folder, object type "VBQSync".
// It decides which file-system changes concern the desktop (a mapped ".vbd"
// file changed since the device stamp of its mapping), hands out the object
// handler, and describes the object type.
//
// Thread rules: called on the service manager's threads, concurrently with
// the timer thread; the dirty test raises g_nActiveSessions while it runs.
#pragma once

#include "platform/base/Types.h"
#include "platform/sync/ActiveSync.h"

class CFolderConfigItem;

class CBaseFolder {
 public:
  virtual ~CBaseFolder() = default;
  virtual LPCTSTR GetObjTypeName() = 0;
  virtual BOOL Initialize(IReplObjHandler** ppObjHandler, UINT uPartnerBit) = 0;
  virtual BOOL Shutdown() = 0;
  virtual BOOL ObjectNotify(OBJNOTIFY* pNotify) = 0;
  virtual BOOL GetObjTypeInfo(OBJTYPEINFO* pInfo) = 0;
};

class CVBQSyncFolder : public CBaseFolder {
 public:
  static constexpr UINT kMaxCallBacks = 100;
  static constexpr UINT kMinNotifySize = 780;

  LPCTSTR GetObjTypeName() override { return u"VBQSync"; }
  BOOL Initialize(IReplObjHandler** ppObjHandler, UINT uPartnerBit) override;
  BOOL Shutdown() override { return TRUE; }
  BOOL ObjectNotify(OBJNOTIFY* pNotify) override;
  BOOL GetObjTypeInfo(OBJTYPEINFO* pInfo) override;

  // Asks the main program when it has the file open; else (also when it
  // ended before it told the stamp), with `direct`, opens the file (quick
  // change test). *pQueried tells whether anybody answered. A program that
  // refused is no answer, and the file is not opened beside it: *pRefusal is
  // its refusal (NOTIFY_E_JOB_RUNNING: a job of its own has the file;
  // NOTIFY_E_COUNTER_UNREAD: it cannot read the file's version counter),
  // else S_OK; the result FALSE.
  static BOOL IsFileDirty(LPCTSTR path, LONGLONG stamp, LONGLONG* pCurrent, BOOL direct, BOOL* pQueried,
                          HRESULT* pRefusal = nullptr);
  BOOL IsFileDirty(LPCTSTR path, CFolderConfigItem* item, LONGLONG* pCurrent, HRESULT* pRefusal = nullptr);

  UINT GetCallBackCount() const { return m_nCallBacks; }

 private:
  BOOL OnClearChange(OBJNOTIFY* pNotify);
  // The program refused to tell the file's stamp: beside a job of its own
  // the host is asked to call back (at most kMaxCallBacks times in a row);
  // a counter it cannot read ends the notification at once, with words in
  // the log. The file counts as neither changed nor gone.
  BOOL AfterRefusal(OBJNOTIFY* pNotify, HRESULT refusal);

  int m_nPartner = 0;
  UINT m_nCallBacks = 0;
  UINT m_nJobCallBacks = 0;  // in a row; a notification answered starts again
};
