/*
 * Fills the descriptor from a list record or from a pairing. Either way all six fields are
 * overwritten, so nothing of an earlier use remains, even when FromRow answers false.
 */
#include "inetsync/InetSyncDataFile.h"

#include "exchange/CsvDataset.h"
#include "model/InetSyncItem.h"

bool CInetSyncDataFile::FromRow(const CCsvDataset& row) {
  DataFileID = row.GetInt(u"DataFileID", 0);
  Name = row.GetString(u"Name");
  Description = row.GetString(u"Description");
  Timestamp = row.GetInt64(u"Timestamp", 0);
  Uid = row.GetString(u"Uid");
  IsOwner = row.GetInt(u"IsOwner", 0);
  return !Uid.IsEmpty() && !Name.IsEmpty();
}

void CInetSyncDataFile::CopyFromSyncItem(const CInetSyncItem& item) {
  DataFileID = 0;
  Name = item.FileName();
  Description = item.FileDescription();
  Timestamp = item.GetLastRecvTS();
  Uid = item.FileUID();
  IsOwner = -1;
}
