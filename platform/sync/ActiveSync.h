// The device side of ActiveSync as a service provider sees it: the records
// the service manager hands to a provider's exports (OBJNOTIFY, OBJTYPEINFO,
// SDREQUEST), the object handler interface IReplObjHandler with its setup
// record REPLSETUP, the result codes, and the object store's file ids
// (CeOidGetInfo).
//
// The service manager is outside the system; our stand-in (SyncHost.h) and
// the tests fill these records. Their layouts are ours, with the fields the
// device sync library reads; OBJNOTIFY is 792 bytes (a provider refuses one
// shorter than 780).
//
// Object ids. The object store gives every file an id; here the host assigns
// them (RegisterFileObject) and CeOidGetInfo answers a file's path for its id.
// The table lives in the platform library, so a host and the providers it
// loads see one table. Thread-safe.
#pragma once

#include "platform/base/SystemTime.h"
#include "platform/base/Types.h"
#include "platform/com/Unknown.h"
#include "platform/system/Path.h"

#include <cstddef>

using CEOID = DWORD;
using OBJTYPENAME = WCHAR[100];

constexpr WORD OBJTYPE_INVALID = 0;
constexpr WORD OBJTYPE_FILE = 1;

struct CEFILEINFO {
  DWORD dwAttributes;
  FILETIME ftLastChanged;
  DWORD dwLength;
  WCHAR szFileName[MAX_PATH];
};

struct CEOIDINFO {
  WORD wObjType;
  WORD wPad;
  CEFILEINFO infFile;
};

// OBJNOTIFY::uFlags.
constexpr UINT ONF_FILE = 0x1;
constexpr UINT ONF_DIRECTORY = 0x2;
constexpr UINT ONF_DATABASE = 0x4;
constexpr UINT ONF_RECORD = 0x8;
constexpr UINT ONF_CHANGED = 0x10;
constexpr UINT ONF_DELETED = 0x20;
constexpr UINT ONF_CLEAR_CHANGE = 0x40;
constexpr UINT ONF_CALL_BACK = 0x80;
constexpr UINT ONF_CALLING_BACK = 0x100;

struct OBJNOTIFY {
  UINT cbStruct;  // sizeof(OBJNOTIFY)
  OBJTYPENAME szObjType;
  UINT uFlags;
  UINT uPartnerBit;
  CEOID oidObject;
  CEOIDINFO oidInfo;
  UINT cOidChg;
  UINT cOidDel;
  UINT* poid;  // the provider points it at the ids it reports
  UINT oidParent;
  UINT dwReserved[3];
};
static_assert(sizeof(OBJNOTIFY) >= 780);

struct OBJTYPEINFO {
  UINT cbStruct;
  OBJTYPENAME szObjType;
  UINT uFlags;
  WCHAR szName[80];
  UINT cObjects;
  UINT cbAllObj;
  FILETIME ftLastModified;
};

struct SDREQUEST {
  OBJTYPENAME szObjType;
  BOOL fSet;
  UINT uCode;
  BYTE* lpData;
  UINT cbData;
};

struct REPLSETUP {
  UINT cbStruct;
  BOOL fRead;
  DWORD dwFlags;
  HRESULT hr;
  OBJTYPENAME szObjType;
  void* hFolder;
  void* hItem;
  CEOID oid;
  CEOID oidNew;
  const BYTE* pVolumeID;
  UINT cbVolumeID;
};

// Results of an object handler.
constexpr HRESULT RWRN_LAST_PACKET = (HRESULT)0x00140001;
constexpr HRESULT RERR_SKIP_ALL = (HRESULT)0x80140100;
constexpr HRESULT RERR_BAD_OBJECT = (HRESULT)0x80140101;

// The object handler a provider hands out from InitObjType; slots after
// IUnknown's: Setup, Reset, GetPacket, SetPacket, DeleteObj.
struct IReplObjHandler : IUnknown {
  virtual HRESULT Setup(REPLSETUP* setup) = 0;
  virtual HRESULT Reset(REPLSETUP* setup) = 0;
  virtual HRESULT GetPacket(LPSTR* data, DWORD* length, DWORD recommended) = 0;
  virtual HRESULT SetPacket(LPSTR data, DWORD length) = 0;
  virtual HRESULT DeleteObj(REPLSETUP* setup) = 0;

 protected:
  ~IReplObjHandler() = default;
};

// The provider exports, as the service manager calls them.
extern "C" {
using InitObjTypeFunction = BOOL (*)(LPWSTR objType, IReplObjHandler** handler, UINT partnerBit);
using ObjectNotifyFunction = BOOL (*)(OBJNOTIFY* notify);
using GetObjTypeInfoFunction = BOOL (*)(OBJTYPEINFO* info);
using ReportStatusFunction = BOOL (*)(LPWSTR objType, UINT code, UINT param);
using SyncDataFunction = HRESULT (*)(SDREQUEST* request);
}

// The file's information for its id; FALSE with ERROR_INVALID_PARAMETER for
// an id nobody registered.
BOOL CeOidGetInfo(CEOID oid, CEOIDINFO* info);

namespace platform {

// Gives the file at `path` (a platform path) an object id, the same one on
// every call for the same path; 0 for an empty or over-long path.
CEOID RegisterFileObject(LPCTSTR path);

}  // namespace platform
