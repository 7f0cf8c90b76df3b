// OLE DB, as the SQL Server Compact 3.5 provider offers it to the store of
// .vbdx data files: the types, constants and interfaces of the object model,
// and the creation of the provider's objects (CreateSqlCeInstance).
//
// The objects (platform/data/SqlCeProvider.h has the detail):
//   data source  IDBInitialize, IDBProperties, IDBCreateSession, IDBDataSourceAdmin
//   session      IDBCreateCommand, ITransactionLocal (ITransaction)
//   command      ICommandText (ICommand), ICommandPrepare, ICommandWithParameters, IAccessor
//   rowset       IRowset, IColumnsInfo, IAccessor; long values as ISequentialStream
//   engine       ISSCEEngine (the compacting copy)
//   errors       IErrorInfo (platform/com/ErrorInfo.h), IErrorRecords, ISQLErrorInfo
//
// Identities: the class ids of the provider and of the engine object, the
// provider's own initialisation property set and the engine's interface are
// SQL Server Compact's. The standard interfaces, property sets and dialects
// carry identities of this program's own: nothing outside it speaks to these
// objects.
//
// Layouts that a consumer computes (bindings, slots of row and parameter
// buffers, the date records) are as OLE DB defines them on the device: a
// length (DBLENGTH) and a status (DBSTATUS) are 32-bit words; a value of
// type DBTYPE_IUNKNOWN is a pointer (8 bytes here).
//
// Thread rules: an object, and the objects made from it, are used by one
// thread at a time; objects of different data sources on different threads.
#pragma once

#include "platform/base/Guid.h"
#include "platform/base/HResult.h"
#include "platform/base/Types.h"
#include "platform/base/Variant.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/Unknown.h"
#include "platform/data/AdoCe.h"

// --- scalar types ---

using DBTYPE = WORD;
using DBSTATUS = DWORD;
using DBPART = DWORD;
using DBMEMOWNER = DWORD;
using DBPARAMIO = DWORD;
using DBACCESSORFLAGS = DWORD;
using DBBINDSTATUS = DWORD;
using DBPROPID = DWORD;
using DBPROPOPTIONS = DWORD;
using DBPROPSTATUS = DWORD;
using DBCOLUMNFLAGS = DWORD;
using DBPARAMFLAGS = DWORD;
using DBKIND = DWORD;
using DBORDINAL = ULONG_PTR;
// 32 bits, as on the device: a buffer's length word is 4 bytes.
using DBLENGTH = ULONG;
using DBBYTEOFFSET = ULONG_PTR;
using DBCOUNTITEM = ULONG_PTR;
using DB_UPARAMS = ULONG_PTR;
using DBROWCOUNT = LONG_PTR;
using DBROWOFFSET = LONG_PTR;
using DBREFCOUNT = ULONG;
using DBROWOPTIONS = DWORD;
using DBROWSTATUS = DWORD;
using HACCESSOR = ULONG_PTR;
using HROW = ULONG_PTR;
using HCHAPTER = ULONG_PTR;
using ISOLEVEL = LONG;
using DISPID = LONG;

constexpr HCHAPTER DB_NULL_HCHAPTER = 0;
constexpr HACCESSOR DB_NULL_HACCESSOR = 0;
constexpr DBROWCOUNT DB_COUNTUNAVAILABLE = -1;

// Type codes.
enum DBTYPEENUM : DBTYPE {
  DBTYPE_EMPTY = 0,
  DBTYPE_NULL = 1,
  DBTYPE_I2 = 2,
  DBTYPE_I4 = 3,
  DBTYPE_R4 = 4,
  DBTYPE_R8 = 5,
  DBTYPE_CY = 6,
  DBTYPE_DATE = 7,
  DBTYPE_BSTR = 8,
  DBTYPE_BOOL = 11,
  DBTYPE_VARIANT = 12,
  DBTYPE_IUNKNOWN = 13,
  DBTYPE_I1 = 16,
  DBTYPE_UI1 = 17,
  DBTYPE_UI2 = 18,
  DBTYPE_UI4 = 19,
  DBTYPE_I8 = 20,
  DBTYPE_UI8 = 21,
  DBTYPE_GUID = 72,
  DBTYPE_BYTES = 128,
  DBTYPE_STR = 129,
  DBTYPE_WSTR = 130,
  DBTYPE_NUMERIC = 131,
  DBTYPE_DBDATE = 133,
  DBTYPE_DBTIME = 134,
  DBTYPE_DBTIMESTAMP = 135,
};

// Parts of a binding.
constexpr DBPART DBPART_VALUE = 0x1;
constexpr DBPART DBPART_LENGTH = 0x2;
constexpr DBPART DBPART_STATUS = 0x4;

constexpr DBMEMOWNER DBMEMOWNER_CLIENTOWNED = 0;
constexpr DBMEMOWNER DBMEMOWNER_PROVIDEROWNED = 1;

constexpr DBPARAMIO DBPARAMIO_NOTPARAM = 0;
constexpr DBPARAMIO DBPARAMIO_INPUT = 1;
constexpr DBPARAMIO DBPARAMIO_OUTPUT = 2;

constexpr DBACCESSORFLAGS DBACCESSOR_INVALID = 0;
constexpr DBACCESSORFLAGS DBACCESSOR_PASSBYREF = 0x1;
constexpr DBACCESSORFLAGS DBACCESSOR_ROWDATA = 0x2;
constexpr DBACCESSORFLAGS DBACCESSOR_PARAMETERDATA = 0x4;

constexpr DBBINDSTATUS DBBINDSTATUS_OK = 0;
constexpr DBBINDSTATUS DBBINDSTATUS_BADORDINAL = 1;
constexpr DBBINDSTATUS DBBINDSTATUS_UNSUPPORTEDCONVERSION = 2;
constexpr DBBINDSTATUS DBBINDSTATUS_BADBINDINFO = 3;
constexpr DBBINDSTATUS DBBINDSTATUS_BADSTORAGEFLAGS = 4;
constexpr DBBINDSTATUS DBBINDSTATUS_NOINTERFACE = 5;

// Status words of a value in a buffer.
constexpr DBSTATUS DBSTATUS_S_OK = 0;
constexpr DBSTATUS DBSTATUS_E_BADACCESSOR = 1;
constexpr DBSTATUS DBSTATUS_E_CANTCONVERTVALUE = 2;
constexpr DBSTATUS DBSTATUS_S_ISNULL = 3;
constexpr DBSTATUS DBSTATUS_S_TRUNCATED = 4;
constexpr DBSTATUS DBSTATUS_E_SIGNMISMATCH = 5;
constexpr DBSTATUS DBSTATUS_E_DATAOVERFLOW = 6;
constexpr DBSTATUS DBSTATUS_E_CANTCREATE = 7;
constexpr DBSTATUS DBSTATUS_E_UNAVAILABLE = 8;

constexpr DBROWSTATUS DBROWSTATUS_S_OK = 0;
constexpr DBROWSTATUS DBROWSTATUS_E_INVALID = 5;

constexpr DBCOLUMNFLAGS DBCOLUMNFLAGS_ISFIXEDLENGTH = 0x10;
constexpr DBCOLUMNFLAGS DBCOLUMNFLAGS_ISNULLABLE = 0x20;
constexpr DBCOLUMNFLAGS DBCOLUMNFLAGS_MAYBENULL = 0x40;
constexpr DBCOLUMNFLAGS DBCOLUMNFLAGS_ISLONG = 0x80;

constexpr DBPARAMFLAGS DBPARAMFLAGS_ISINPUT = 0x1;
constexpr DBPARAMFLAGS DBPARAMFLAGS_ISSIGNED = 0x10;
constexpr DBPARAMFLAGS DBPARAMFLAGS_ISNULLABLE = 0x40;
constexpr DBPARAMFLAGS DBPARAMFLAGS_ISLONG = 0x80;

constexpr DBPROPOPTIONS DBPROPOPTIONS_REQUIRED = 0;
constexpr DBPROPOPTIONS DBPROPOPTIONS_OPTIONAL = 1;

constexpr DBPROPSTATUS DBPROPSTATUS_OK = 0;
constexpr DBPROPSTATUS DBPROPSTATUS_NOTSUPPORTED = 1;
constexpr DBPROPSTATUS DBPROPSTATUS_BADVALUE = 2;

// Storage flags of an object binding.
constexpr DWORD STGM_READ = 0x0;
constexpr DWORD STGM_WRITE = 0x1;
constexpr DWORD STGM_READWRITE = 0x2;

constexpr ISOLEVEL ISOLATIONLEVEL_READCOMMITTED = 0x1000;

// Properties: the data source's path (DBPROPSET_DBINIT), and the provider's
// own initialisation set with the database password and the encryption switch.
constexpr DBPROPID DBPROP_INIT_DATASOURCE = 0x3B;
constexpr DBPROPID DBPROP_SSCE_DBPASSWORD = 0x1FB;
constexpr DBPROPID DBPROP_SSCE_ENCRYPTDATABASE = 0x1FC;

// --- results (beside those of AdoCe.h: DB_E_ERRORSINCOMMAND, DB_E_NOTABLE, ...) ---

constexpr HRESULT DB_S_ERRORSOCCURRED = (HRESULT)0x00040EDA;
constexpr HRESULT DB_E_BADACCESSORHANDLE = (HRESULT)0x80040E00;
constexpr HRESULT DB_E_BADROWHANDLE = (HRESULT)0x80040E04;
constexpr HRESULT DB_E_OBJECTOPEN = (HRESULT)0x80040E05;
constexpr HRESULT DB_E_CANTCONVERTVALUE = (HRESULT)0x80040E07;
constexpr HRESULT DB_E_BADBINDINFO = (HRESULT)0x80040E08;
constexpr HRESULT DB_E_NOCOMMAND = (HRESULT)0x80040E0C;
constexpr HRESULT DB_E_PARAMNOTOPTIONAL = (HRESULT)0x80040E10;
constexpr HRESULT DB_E_DIALECTNOTSUPPORTED = (HRESULT)0x80040E16;
constexpr HRESULT DB_E_ERRORSOCCURRED = (HRESULT)0x80040E21;
constexpr HRESULT DB_E_CANTSCROLLBACKWARDS = (HRESULT)0x80040E24;
constexpr HRESULT DB_E_BADRECORDNUM = (HRESULT)0x80040E2B;
constexpr HRESULT DB_E_BADCHAPTER = (HRESULT)0x80040E45;
constexpr HRESULT DB_E_BADACCESSORFLAGS = (HRESULT)0x80040E46;
constexpr HRESULT DB_E_NOTPREPARED = (HRESULT)0x80040E4A;
constexpr HRESULT DB_SEC_E_AUTH_FAILED = (HRESULT)0x80040E4D;
constexpr HRESULT DB_E_ALREADYINITIALIZED = (HRESULT)0x80040E52;
constexpr HRESULT DB_E_NOTSUPPORTED = (HRESULT)0x80040E53;
constexpr HRESULT XACT_E_NOTRANSACTION = (HRESULT)0x8004D00E;
constexpr HRESULT XACT_E_XTIONEXISTS = (HRESULT)0x8004D013;

// --- records ---

struct ITypeInfo;
struct DBBINDEXT;
struct XACTTRANSINFO;
struct ITransactionOptions;
struct BOID;

struct DBOBJECT {
  DWORD dwFlags;  // STGM_READ, STGM_WRITE
  IID iid;        // the interface of the object in the slot
};

struct DBBINDING {
  DBORDINAL iOrdinal;
  DBBYTEOFFSET obValue;
  DBBYTEOFFSET obLength;
  DBBYTEOFFSET obStatus;
  ITypeInfo* pTypeInfo;
  DBOBJECT* pObject;
  DBBINDEXT* pBindExt;
  DBPART dwPart;
  DBMEMOWNER dwMemOwner;
  DBPARAMIO eParamIO;
  DBLENGTH cbMaxLen;
  DWORD dwFlags;
  DBTYPE wType;
  BYTE bPrecision;
  BYTE bScale;
};

struct DBID {
  GUID uGuid;
  DBKIND eKind;
  LPOLESTR pwszName;
};

struct DBCOLUMNINFO {
  LPOLESTR pwszName;  // in the strings buffer
  ITypeInfo* pTypeInfo;
  DBORDINAL iOrdinal;  // from 1
  DBCOLUMNFLAGS dwFlags;
  DBLENGTH ulColumnSize;  // bytes; characters for text
  DBTYPE wType;
  BYTE bPrecision;
  BYTE bScale;
  DBID columnid;
};

struct DBPARAMINFO {
  DBPARAMFLAGS dwFlags;
  DBORDINAL iOrdinal;  // from 1
  LPOLESTR pwszName;
  ITypeInfo* pTypeInfo;
  DBLENGTH ulParamSize;  // bytes; characters for text
  DBTYPE wType;
  BYTE bPrecision;
  BYTE bScale;
};

struct DBPARAMS {
  void* pData;
  DB_UPARAMS cParamSets;
  HACCESSOR hAccessor;
};

struct DBPROP {
  DBPROPID dwPropertyID;
  DBPROPOPTIONS dwOptions;
  DBPROPSTATUS dwStatus;
  DBID colid;
  VARIANT vValue;
};

struct DBPROPSET {
  DBPROP* rgProperties;
  ULONG cProperties;
  GUID guidPropertySet;
};

struct DBDATE {
  SHORT year;
  USHORT month;
  USHORT day;
};

struct DBTIME {
  USHORT hour;
  USHORT minute;
  USHORT second;
};

struct DBTIMESTAMP {
  SHORT year;
  USHORT month;
  USHORT day;
  USHORT hour;
  USHORT minute;
  USHORT second;
  ULONG fraction;  // billionths of a second
};

struct ERRORINFO {
  HRESULT hrError;
  DWORD dwMinor;  // the native error
  CLSID clsid;
  IID iid;
  DISPID dispid;
};

// --- identities ---

DEFINE_GUID(CLSID_SQLSERVERCE_3_5, 0xF49C559D, 0xE9E5, 0x467C, 0x8C, 0x18, 0x33, 0x26, 0xAA, 0xE4, 0xEB, 0xCC);
DEFINE_GUID(DBPROPSET_SSCE_DBINIT, 0x2B9AB5BA, 0x4F6C, 0x4DDD, 0xBF, 0x18, 0x24, 0xDD, 0x4B, 0xD4, 0x18, 0x48);
DEFINE_GUID(CLSID_Engine, 0xA9D3060D, 0x3526, 0x4538, 0xB1, 0x3A, 0x19, 0x13, 0x56, 0x8D, 0xAA, 0x0D);
DEFINE_GUID(IID_ISSCEEngine, 0x10EC3E45, 0x0870, 0x4D7B, 0x9A, 0x2D, 0xF4, 0xF8, 0x1B, 0x6B, 0x7F, 0xA2);

DEFINE_GUID(DBPROPSET_DBINIT, 0xC5CF8CD7, 0xA75A, 0x416A, 0x91, 0x7F, 0x4D, 0xFC, 0x68, 0x7C, 0x98, 0xE1);
DEFINE_GUID(DBGUID_SQL, 0x492A5A3D, 0x8F6F, 0x45B5, 0xA0, 0x31, 0x36, 0xFF, 0x84, 0xA1, 0x7F, 0x51);
DEFINE_GUID(DBGUID_DEFAULT, 0x74DB4388, 0xE290, 0x449D, 0xB1, 0x3F, 0xEE, 0x22, 0xF2, 0xC7, 0x12, 0x1D);

DEFINE_GUID(IID_IDBInitialize, 0xAF6A2C1B, 0x3AFA, 0x4499, 0x86, 0xDD, 0x8A, 0x5D, 0x1B, 0xFB, 0xED, 0xAF);
DEFINE_GUID(IID_IDBProperties, 0xDE1D2F94, 0x6DF4, 0x47A8, 0xBE, 0x28, 0x3C, 0xBC, 0x9C, 0xE9, 0x3E, 0x8A);
DEFINE_GUID(IID_IDBCreateSession, 0x01C3323C, 0xA3C5, 0x4708, 0xBD, 0xAF, 0x05, 0x70, 0xDC, 0x3B, 0x3E, 0xF3);
DEFINE_GUID(IID_IDBDataSourceAdmin, 0x536EB8FD, 0x63AE, 0x4AE3, 0x97, 0x37, 0xA8, 0x10, 0x78, 0xAE, 0x20, 0x74);
DEFINE_GUID(IID_IDBCreateCommand, 0x84ED4861, 0xE0C9, 0x4D89, 0xAB, 0x69, 0x9B, 0xF3, 0x5B, 0xDC, 0xEA, 0x68);
DEFINE_GUID(IID_ICommand, 0x594639B3, 0x2F9B, 0x49D3, 0x92, 0x31, 0xCF, 0x2A, 0xEF, 0xAE, 0x96, 0x5A);
DEFINE_GUID(IID_ICommandText, 0x12852B03, 0x1AE0, 0x403F, 0xA7, 0xA3, 0x8E, 0x42, 0x9B, 0x48, 0xE0, 0xB5);
DEFINE_GUID(IID_ICommandPrepare, 0x425588A3, 0x50E4, 0x48D3, 0x96, 0xC1, 0xB9, 0x36, 0xCD, 0x5E, 0x40, 0xF3);
DEFINE_GUID(IID_ICommandWithParameters, 0xD960EBE0, 0x10B4, 0x4D1E, 0xB3, 0xDC, 0xC0, 0x5D, 0xE3, 0x76, 0x34, 0x65);
DEFINE_GUID(IID_IAccessor, 0x52BD6F85, 0xD3E6, 0x4258, 0xAB, 0xAF, 0x97, 0x1E, 0xF0, 0x13, 0x68, 0xD4);
DEFINE_GUID(IID_IRowset, 0x8DA7D1B3, 0x0A68, 0x43D8, 0x8E, 0xBF, 0x36, 0x61, 0x12, 0x57, 0x18, 0x76);
DEFINE_GUID(IID_IColumnsInfo, 0xBF3FC5DF, 0x431F, 0x4AE0, 0x98, 0x45, 0x65, 0x28, 0x09, 0xD2, 0x3F, 0xE5);
DEFINE_GUID(IID_ISequentialStream, 0xDA038FD5, 0x7DB7, 0x4A81, 0xAC, 0x1C, 0xE5, 0xD1, 0xDD, 0x1E, 0x44, 0x5C);
DEFINE_GUID(IID_ITransaction, 0x996EC4C3, 0x68A5, 0x4C98, 0xB8, 0xD9, 0x8A, 0x9C, 0xDD, 0xB7, 0x9D, 0x3B);
DEFINE_GUID(IID_ITransactionLocal, 0x52E975FA, 0xFF92, 0x4274, 0x94, 0xEC, 0x1E, 0x55, 0x93, 0x86, 0xF0, 0x20);
DEFINE_GUID(IID_IErrorRecords, 0xB9496D90, 0xC262, 0x4C10, 0xA2, 0x46, 0xFA, 0xEF, 0x4C, 0x4C, 0xC9, 0xE4);
DEFINE_GUID(IID_ISQLErrorInfo, 0x8F7A106B, 0xA75B, 0x49D1, 0xA9, 0x83, 0xC0, 0xAE, 0xC4, 0xE1, 0xCA, 0x20);

// --- interfaces ---

struct IDBInitialize : IUnknown {
  virtual HRESULT Initialize() = 0;
  virtual HRESULT Uninitialize() = 0;

 protected:
  ~IDBInitialize() = default;
};

struct IDBProperties : IUnknown {
  // Sets each property's status; DB_S_ERRORSOCCURRED when some could not be
  // set, DB_E_ERRORSOCCURRED when none could.
  virtual HRESULT SetProperties(ULONG cPropertySets, DBPROPSET rgPropertySets[]) = 0;

 protected:
  ~IDBProperties() = default;
};

struct IDBCreateSession : IUnknown {
  virtual HRESULT CreateSession(IUnknown* pUnkOuter, REFIID riid, IUnknown** ppDBSession) = 0;

 protected:
  ~IDBCreateSession() = default;
};

struct IDBDataSourceAdmin : IUnknown {
  // Makes a new database from the properties and initialises the data
  // source on it; with a session asked for, creates one.
  virtual HRESULT CreateDataSource(ULONG cPropertySets, DBPROPSET rgPropertySets[], IUnknown* pUnkOuter, REFIID riid,
                                   IUnknown** ppDBSession) = 0;

 protected:
  ~IDBDataSourceAdmin() = default;
};

struct IDBCreateCommand : IUnknown {
  virtual HRESULT CreateCommand(IUnknown* pUnkOuter, REFIID riid, IUnknown** ppCommand) = 0;

 protected:
  ~IDBCreateCommand() = default;
};

struct ICommand : IUnknown {
  virtual HRESULT Cancel() = 0;
  // Runs the text with one parameter set (or none); riid IID_NULL asks for
  // no rowset. *pcRowsAffected: changed rows, the rows of a rowset, or
  // DB_COUNTUNAVAILABLE for a schema change.
  virtual HRESULT Execute(IUnknown* pUnkOuter, REFIID riid, DBPARAMS* pParams, DBROWCOUNT* pcRowsAffected,
                          IUnknown** ppRowset) = 0;
  virtual HRESULT GetDBSession(REFIID riid, IUnknown** ppSession) = 0;

 protected:
  ~ICommand() = default;
};

struct ICommandText : ICommand {
  virtual HRESULT GetCommandText(GUID* pguidDialect, LPOLESTR* ppwszCommand) = 0;
  virtual HRESULT SetCommandText(REFGUID rguidDialect, LPCOLESTR pwszCommand) = 0;

 protected:
  ~ICommandText() = default;
};

struct ICommandPrepare : IUnknown {
  virtual HRESULT Prepare(ULONG cExpectedRuns) = 0;
  virtual HRESULT Unprepare() = 0;

 protected:
  ~ICommandPrepare() = default;
};

struct ICommandWithParameters : IUnknown {
  // The parameters of the prepared text, in order: the descriptions and
  // their names' buffer in new memory (CoTaskMemAlloc).
  virtual HRESULT GetParameterInfo(DB_UPARAMS* pcParams, DBPARAMINFO** prgParamInfo, OLECHAR** ppNamesBuffer) = 0;

 protected:
  ~ICommandWithParameters() = default;
};

struct IAccessor : IUnknown {
  virtual HRESULT AddRefAccessor(HACCESSOR hAccessor, DBREFCOUNT* pcRefCount) = 0;
  virtual HRESULT CreateAccessor(DBACCESSORFLAGS dwAccessorFlags, DBCOUNTITEM cBindings, const DBBINDING rgBindings[],
                                 DBLENGTH cbRowSize, HACCESSOR* phAccessor, DBBINDSTATUS rgStatus[]) = 0;
  virtual HRESULT GetBindings(HACCESSOR hAccessor, DBACCESSORFLAGS* pdwAccessorFlags, DBCOUNTITEM* pcBindings,
                              DBBINDING** prgBindings) = 0;
  virtual HRESULT ReleaseAccessor(HACCESSOR hAccessor, DBREFCOUNT* pcRefCount) = 0;

 protected:
  ~IAccessor() = default;
};

struct IRowset : IUnknown {
  virtual HRESULT AddRefRows(DBCOUNTITEM cRows, const HROW rghRows[], DBREFCOUNT rgRefCounts[],
                             DBROWSTATUS rgRowStatus[]) = 0;
  virtual HRESULT GetData(HROW hRow, HACCESSOR hAccessor, void* pData) = 0;
  // Forward only. *prghRows null: the provider allocates the handles
  // (CoTaskMemAlloc); otherwise they go into the caller's array.
  // DB_S_ENDOFROWSET when fewer rows than asked for were left.
  virtual HRESULT GetNextRows(HCHAPTER hReserved, DBROWOFFSET lRowsOffset, DBROWCOUNT cRows,
                              DBCOUNTITEM* pcRowsObtained, HROW** prghRows) = 0;
  virtual HRESULT ReleaseRows(DBCOUNTITEM cRows, const HROW rghRows[], DBROWOPTIONS rgRowOptions[],
                              DBREFCOUNT rgRefCounts[], DBROWSTATUS rgRowStatus[]) = 0;
  virtual HRESULT RestartPosition(HCHAPTER hReserved) = 0;

 protected:
  ~IRowset() = default;
};

struct IColumnsInfo : IUnknown {
  // The columns in order, and one buffer with their names (CoTaskMemAlloc).
  virtual HRESULT GetColumnInfo(DBORDINAL* pcColumns, DBCOLUMNINFO** prgInfo, OLECHAR** ppStringsBuffer) = 0;

 protected:
  ~IColumnsInfo() = default;
};

struct ISequentialStream : IUnknown {
  // S_FALSE when fewer bytes than asked for were left.
  virtual HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
  virtual HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;

 protected:
  ~ISequentialStream() = default;
};

struct ITransaction : IUnknown {
  virtual HRESULT Commit(BOOL fRetaining, DWORD grfTC, DWORD grfRM) = 0;
  virtual HRESULT Abort(BOID* pboidReason, BOOL fRetaining, BOOL fAsync) = 0;
  virtual HRESULT GetTransactionInfo(XACTTRANSINFO* pinfo) = 0;

 protected:
  ~ITransaction() = default;
};

struct ITransactionLocal : ITransaction {
  virtual HRESULT GetOptionsObject(ITransactionOptions** ppOptions) = 0;
  virtual HRESULT StartTransaction(ISOLEVEL isoLevel, ULONG isoFlags, ITransactionOptions* pOtherOptions,
                                   ULONG* pulTransactionLevel) = 0;

 protected:
  ~ITransactionLocal() = default;
};

struct IErrorRecords : IUnknown {
  virtual HRESULT GetBasicErrorInfo(ULONG ulRecordNum, ERRORINFO* pErrorInfo) = 0;
  virtual HRESULT GetCustomErrorObject(ULONG ulRecordNum, REFIID riid, IUnknown** ppObject) = 0;
  virtual HRESULT GetErrorInfo(ULONG ulRecordNum, LCID lcid, IErrorInfo** ppErrorInfo) = 0;
  virtual HRESULT GetRecordCount(ULONG* pcRecords) = 0;

 protected:
  ~IErrorRecords() = default;
};

struct ISQLErrorInfo : IUnknown {
  virtual HRESULT GetSQLInfo(BSTR* pbstrSQLState, LONG* plNativeError) = 0;

 protected:
  ~ISQLErrorInfo() = default;
};

// The engine object: CompactDatabase copies the database of the source
// connection text ("Data Source=<path>[;Password=<password>]") into a new,
// compacted file named by the destination text (same keys; the copy is
// encrypted with the destination's password when it names one). Values
// may be quoted with ' or " (a doubled quote stands for one).
struct ISSCEEngine : IUnknown {
  virtual HRESULT CompactDatabase(BSTR bstrSourceConnection, BSTR bstrDestConnection) = 0;

 protected:
  ~ISSCEEngine() = default;
};

// Makes an object of the provider (CLSID_SQLSERVERCE_3_5: a data source)
// or the engine object (CLSID_Engine), as CoCreateInstance would:
// REGDB_E_CLASSNOTREG for any other class, CLASS_E_NOAGGREGATION with an
// outer object, E_NOINTERFACE for an interface the object lacks,
// E_INVALIDARG for a class context without the in-process server.
HRESULT CreateSqlCeInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, void** ppv);
