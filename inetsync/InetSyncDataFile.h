// CInetSyncDataFile: one data file of the user's account on the sync server,
// as the server's [DataFiles] list names it, or as a pairing remembers it when
// that list was not fetched.
//
// Thread rules: a plain value; one thread at a time.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <memory>
#include <vector>

class CCsvDataset;
class CInetSyncItem;

class CInetSyncDataFile {
 public:
  CInetSyncDataFile() = default;
  virtual ~CInetSyncDataFile() = default;

  // Reads the current record of a [DataFiles] section: DataFileID, Name,
  // Description, Timestamp, Uid and IsOwner, each 0 or empty when absent or
  // unreadable. True only when both Uid and Name are non-empty.
  bool FromRow(const CCsvDataset& row);
  // The descriptor of a pairing's remote file: no ID, the pairing's name,
  // description and file UID, LastRecvTS as the time stamp, ownership unknown (-1).
  void CopyFromSyncItem(const CInetSyncItem& item);

  LONG DataFileID = 0;
  CString Name;
  CString Description;
  LONGLONG Timestamp = 0;
  CString Uid;
  LONG IsOwner = 0;
};

// The server's file list: owns its files.
using CInetSyncDataFiles = std::vector<std::unique_ptr<CInetSyncDataFile>>;
