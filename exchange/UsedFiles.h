// CUsedFiles: the device sync library's list of data files in use by a sync
// or remote operation. The difference extractor's device build registers the
// data file in it while it reads the file; the library supplies the list (a
// process-wide set under a critical section, with delayed removal).
//
// Thread rules: implementations must be callable from any thread.
#pragma once

#include "platform/base/Types.h"

class CUsedFiles {
 public:
  virtual ~CUsedFiles() = default;
  // Adds the path unless it is listed already; TRUE when this call added it.
  virtual BOOL Add(LPCTSTR path) = 0;
  // Takes the path out a little later (at once when that cannot be arranged).
  virtual void RemoveDelayed(LPCTSTR path) = 0;
};
