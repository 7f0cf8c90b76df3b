// IModelHost: what the task model needs of the application around it: the
// open file's data provider and settings, the item the outline is zoomed
// into, the wait cursor, the information box and the purge confirmation
// list. The application context implements it and installs it at start;
// the model builds and runs without it (no provider, no settings, nothing
// shown, and a purge list that is never confirmed).
//
// Thread rules: install before other threads use it; everything here is
// called on the user-interface thread.
#pragma once

#include "platform/base/Types.h"

#include <functional>

class CDataProvider;
class CDatabaseConfig;
class CTodoItem;

// The rows of the purge confirmation list, filled by the caller.
class IPurgeListFill {
 public:
  virtual ~IPurgeListFill() = default;
  // Appends the task as a checked row; a null task adds nothing.
  virtual void AddItem(CTodoItem* item) = 0;
};

class IModelHost {
 public:
  virtual ~IModelHost() = default;
  // The open file's provider, or null when no file is open.
  virtual CDataProvider* GetCurrentProvider() = 0;
  // The open file's settings, or null.
  virtual CDatabaseConfig* GetDatabaseConfig() = 0;
  // The item the outline is zoomed into, or null.
  virtual CTodoItem* GetZoomItem() = 0;
  virtual void BeginWaitCursor() = 0;
  virtual void EndWaitCursor() = 0;
  // The information box (an OK button and the information icon).
  virtual void ShowInformation(LPCTSTR text) = 0;
  // The modal purge confirmation list: `fill` runs while the dialog
  // initialises. Answers the dialog's result; only IDOK (1) confirms.
  virtual int ShowPurgeList(const std::function<void(IPurgeListFill&)>& fill) = 0;
};

// The installed host (not owned), or null.
IModelHost* GetModelHost();
void SetModelHost(IModelHost* host);

// Shows the wait cursor for a scope when a host is installed.
class CModelWaitCursor {
 public:
  CModelWaitCursor();
  ~CModelWaitCursor();
  CModelWaitCursor(const CModelWaitCursor&) = delete;
  CModelWaitCursor& operator=(const CModelWaitCursor&) = delete;

 private:
  IModelHost* m_pHost;
};
