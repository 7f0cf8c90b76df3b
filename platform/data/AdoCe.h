// ADO CE over the Windows CE database: the names, class ids and results of
// the object model (ADOConnection, ADORecordset, ADOFields, ADOField) and
// the creation of its objects.
//
// ADO CE 3.1 and ADO CE 3.0 are one implementation here; each object knows
// which of the two class ids made it. Objects are reference counted as COM
// objects are: a creator holds one reference and gives it back with Release.
//
// Failures are HRESULTs: ADO's own errors are 0x800A0000 plus the ADO error
// number (adErrItemNotFound 0x800A0CC1, adErrNoCurrentRecord 0x800A0BCD, ...);
// failures of a statement are the OLE DB provider's (DB_E_...); failures of
// the volume file are Win32 errors as HRESULTs.
//
// Thread rules: an object and the objects made from it are used by one
// thread at a time; different connections may be used on different threads.
#pragma once

#include "platform/base/Guid.h"
#include "platform/base/HResult.h"
#include "platform/base/Types.h"

class ADOConnection;
class ADORecordset;

enum CursorTypeEnum : LONG {
  adOpenForwardOnly = 0,
  adOpenKeyset = 1,
  adOpenDynamic = 2,
  adOpenStatic = 3,
};

enum LockTypeEnum : LONG {
  adLockReadOnly = 1,
  adLockPessimistic = 2,
  adLockOptimistic = 3,
  adLockBatchOptimistic = 4,
};

enum CommandTypeEnum : LONG {
  adCmdText = 1,
  adCmdTable = 2,
};

enum ObjectStateEnum : LONG {
  adStateClosed = 0,
  adStateOpen = 1,
};

enum AffectEnum : LONG {
  adAffectCurrent = 1,
};

// ADO's errors (facility 0x0A, the ADO error number as the code).
constexpr HRESULT ADO_E_INVALIDARGUMENT = (HRESULT)0x800A0BB9;     // 3001
constexpr HRESULT ADO_E_NOCURRENTRECORD = (HRESULT)0x800A0BCD;     // 3021
constexpr HRESULT ADO_E_ILLEGALOPERATION = (HRESULT)0x800A0C93;    // 3219
constexpr HRESULT ADO_E_FEATURENOTAVAILABLE = (HRESULT)0x800A0CB3; // 3251
constexpr HRESULT ADO_E_ITEMNOTFOUND = (HRESULT)0x800A0CC1;        // 3265
constexpr HRESULT ADO_E_DATACONVERSION = (HRESULT)0x800A0D5D;      // 3421
constexpr HRESULT ADO_E_OBJECTCLOSED = (HRESULT)0x800A0E78;        // 3704
constexpr HRESULT ADO_E_OBJECTOPEN = (HRESULT)0x800A0E79;          // 3705
constexpr HRESULT ADO_E_PROVIDERNOTFOUND = (HRESULT)0x800A0E7A;    // 3706

// The OLE DB provider's errors.
constexpr HRESULT DB_E_ERRORSINCOMMAND = (HRESULT)0x80040E14;   // the statement cannot be read or run
constexpr HRESULT DB_E_INTEGRITYVIOLATION = (HRESULT)0x80040E2F;
constexpr HRESULT DB_E_NOTABLE = (HRESULT)0x80040E37;           // no such table
constexpr HRESULT DB_E_DATAOVERFLOW = (HRESULT)0x80040E57;      // a value too long for its column

// The class ids of the two ADO CE versions, and their interfaces.
DEFINE_GUID(CLSID_ADOCE31Connection, 0x7727312D, 0xB4AF, 0x437B, 0x97, 0x58, 0x86, 0x9E, 0xCE, 0x73, 0xA5, 0x74);
DEFINE_GUID(CLSID_ADOCE31Recordset, 0xDC88C62E, 0x7BF6, 0x4CCE, 0xA0, 0x0C, 0xC2, 0x7D, 0x39, 0x06, 0xD5, 0x62);
DEFINE_GUID(CLSID_ADOCE30Connection, 0x113033F9, 0xF682, 0x11D2, 0xBB, 0x62, 0x00, 0xC0, 0x4F, 0x68, 0x0A, 0xCC);
DEFINE_GUID(CLSID_ADOCE30Recordset, 0x113033F8, 0xF682, 0x11D2, 0xBB, 0x62, 0x00, 0xC0, 0x4F, 0x68, 0x0A, 0xCC);
DEFINE_GUID(IID_ADOCEConnection, 0x113033DE, 0xF682, 0x11D2, 0xBB, 0x62, 0x00, 0xC0, 0x4F, 0x68, 0x0A, 0xCC);
DEFINE_GUID(IID_ADOCERecordset, 0x113033F6, 0xF682, 0x11D2, 0xBB, 0x62, 0x00, 0xC0, 0x4F, 0x68, 0x0A, 0xCC);

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;

// Make an object of a class, as CoCreateInstance would: REGDB_E_CLASSNOTREG
// for a class id that is not this object's (a recordset id asked for a
// connection, or any other), E_NOINTERFACE for another interface id,
// E_INVALIDARG for a class context without the in-process server.
HRESULT CreateADOConnection(REFCLSID clsid, DWORD clsContext, REFIID iid, ADOConnection** connection);
HRESULT CreateADORecordset(REFCLSID clsid, DWORD clsContext, REFIID iid, ADORecordset** recordset);
