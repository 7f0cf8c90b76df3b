// The quick change test of a data file: opens the file only to read its
// current version stamp, under the data-file lock (60 tries) and the
// process's used-files list. A file this process is already reading or
// writing (or did within the last 3000 ms) counts as not modified.
//
// Thread rules: any thread; the file is shared with other processes through
// the data-file lock.
#pragma once

#include "platform/base/Types.h"

class CUsedFileList;

// TRUE when the file opens and its current stamp is above `newerThan`;
// *pCurrent gets the stamp (newerThan when the file could not be read).
BOOL HasModifications(LPCTSTR path, LONGLONG newerThan, LONGLONG* pCurrent, CUsedFileList* usedFiles,
                      int lockTries = 60);
// The test itself, without lock and list.
BOOL DoHasModifications(LPCTSTR path, LONGLONG newerThan, LONGLONG* pCurrent);
