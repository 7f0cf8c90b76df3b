// The Connection Manager call of the internet sync. A desktop host has no
// connections to bring up or choose between: the network is there or not,
// and the request that follows finds out. So the request is checked for its
// shape and answered at once as connected.
#pragma once

#include "platform/base/Guid.h"
#include "platform/base/Types.h"

using HANDLE = void*;

constexpr DWORD CONNMGR_PARAM_GUIDDESTNET = 0x1;
constexpr DWORD CONNMGR_PRIORITY_USERINTERACTIVE = 0x08000;

constexpr DWORD CONNMGR_STATUS_CONNECTED = 0x10;
constexpr DWORD CONNMGR_STATUS_DISCONNECTED = 0x20;
constexpr DWORD CONNMGR_STATUS_CONNECTIONFAILED = 0x21;
constexpr DWORD CONNMGR_STATUS_CONNECTIONCANCELED = 0x22;
constexpr DWORD CONNMGR_STATUS_NOPATHTODESTINATION = 0x24;
constexpr DWORD CONNMGR_STATUS_WAITINGFORPATH = 0x25;
constexpr DWORD CONNMGR_STATUS_WAITINGFORPHONE = 0x26;
constexpr DWORD CONNMGR_STATUS_WAITINGCONNECTION = 0x40;
constexpr DWORD CONNMGR_STATUS_WAITINGFORRESOURCE = 0x41;
constexpr DWORD CONNMGR_STATUS_WAITINGDISCONNECTION = 0x80;
constexpr DWORD CONNMGR_STATUS_WAITINGCONNECTIONABORT = 0x81;

struct CONNMGR_CONNECTIONINFO {
  DWORD cbSize;
  DWORD dwParams;
  DWORD dwFlags;
  DWORD dwPriority;
  BOOL bExclusive;
  BOOL bDisabled;
  GUID guidDestNet;
  void* hWnd;
  UINT uMsg;
  LPARAM lParam;
  ULONG ulMaxCost;
  ULONG ulMinRcvBw;
  ULONG ulMaxConnLatency;
};

// {436EF144-B4FB-4863-A041-8F905A62C572}: the internet as destination.
inline constexpr GUID IID_DestNetInternet = {0x436EF144, 0xB4FB, 0x4863, {0xA0, 0x41, 0x8F, 0x90, 0x5A, 0x62, 0xC5, 0x72}};

// S_OK with a null handle and CONNMGR_STATUS_CONNECTED; E_INVALIDARG for a
// missing request or outputs.
HRESULT ConnMgrEstablishConnectionSync(CONNMGR_CONNECTIONINFO* info, HANDLE* connection, DWORD timeout,
                                       DWORD* status);
