// Backup and restore of a data file that is a single file on disk (the
// stores of Windows CE database volumes and of SQL Server Compact files):
// the file is copied while the store is closed.
//
// Restore never destroys a copy of the user's data: the data file is moved
// aside under a name no earlier run left behind, the restore stops when it
// cannot be moved, and the aside copy is removed only once the restored (or
// the returned) file is in place. Both refuse to work while another
// connection still has changes in the file's write-ahead log beside it.
//
// Thread rules: as the store's.
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/Types.h"

#include <functional>
#include <string>

class CLog;

namespace DataFileRestore {

HRESULT FromSystemError(DWORD code);

// Changes of another connection not yet folded into the file.
bool HasPendingLog(const std::u16string& data);

// Copies the data file to the backup (overwriting it); the store is closed.
HRESULT CopyToBackup(const std::u16string& data, const std::u16string& backup);

// Puts the backup in place of the data file. `openRestored` opens the
// restored file; when it fails, `close` closes whatever it left open and the
// old file comes back. `reopenOld` reopens the old file in every case where
// the restored one did not open. The result is the copy's or the open's.
HRESULT Restore(CLog* log, const std::u16string& data, const std::u16string& backup,
                const std::function<HRESULT()>& openRestored, const std::function<void()>& close,
                const std::function<HRESULT()>& reopenOld);

}  // namespace DataFileRestore
