// CCmdTarget and the message maps of the framework.
//
// A class with a message map declares DECLARE_MESSAGE_MAP() and lists its
// entries between BEGIN_MESSAGE_MAP(Class, Base) and END_MESSAGE_MAP() (the
// entry macros are in MessageMap.h). Each entry selects a message (a window
// message; WM_COMMAND or WM_NOTIFY with a notification code and a range of
// ids; a command-UI update; a reflected notification) and holds a small
// function that calls the member with the message's parameters decoded.
// Lookups walk from the class's own map to its bases' maps.
//
// OnCmdMsg routes commands, control notifications and command-UI updates the
// way the framework does: nCode is CN_COMMAND, CN_UPDATE_COMMAND_UI, a control
// notification code, or MAKELONG(code, WM_NOTIFY). Classes that pass commands
// on (frames, views, documents) override it. Objects are used on the thread
// that owns their window.
#pragma once

#include "platform/gui/Object.h"
#include "platform/gui/RuntimeClass.h"
#include "platform/gui/WinMessages.h"
#include "platform/gui/WinTypes.h"

class CCmdTarget;
class CCmdUI;

constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;

// The arguments an entry's function gets.
struct AFX_MSG_CALL {
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  LRESULT* pResult = nullptr;  // where a window message's result goes
  UINT nID = 0;                // command / control id
  void* pExtra = nullptr;      // AFX_NOTIFY* for WM_NOTIFY, CCmdUI* for updates
};

// Calls the member; FALSE means "not handled after all" (the _EX entries).
using AFX_PMSG_THUNK = BOOL (*)(CCmdTarget* target, AFX_MSG_CALL& call);

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;             // window message, WM_COMMAND, WM_NOTIFY, or WM_REFLECT_BASE + one of them
  UINT nCode;                // notification code (low 16 bits compared), or CN_UPDATE_COMMAND_UI
  UINT nID;                  // first id
  UINT nLastID;              // last id
  AFX_PMSG_THUNK pfn;        // null ends the map
  const UINT* pnRegistered;  // registered message: its number, read at dispatch time
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// Passed with WM_NOTIFY to OnCmdMsg.
struct AFX_NOTIFY {
  LRESULT* pResult;
  NMHDR* pNMHDR;
};

// Filled by OnCmdMsg instead of calling when the caller only asks whether a
// handler exists.
struct AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget = nullptr;
  AFX_PMSG_THUNK pmf = nullptr;
};

// Only classes below CCmdTarget declare a map, so the map getter overrides.
#define DECLARE_MESSAGE_MAP()                             \
 protected:                                               \
  static const AFX_MSGMAP* GetThisMessageMap();           \
  const AFX_MSGMAP* GetMessageMap() const override;       \
                                                          \
 private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }   \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                   \
    using ThisClass [[maybe_unused]] = theClass;                                      \
    using TheBaseClass = baseClass;                                                   \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                      \
  {0, 0, 0, 0, nullptr, nullptr}                                               \
  }                                                                            \
  ;                                                                            \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                          \
  }

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)

 public:
  CCmdTarget() = default;

  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

  // The first entry of this object's maps (own first, then bases') that takes
  // the message, or null.
  const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const;

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
};
