// A dismiss or snooze the person made, as the stand-in keeps it until the
// program has stored it: the request's code and block (sent on as they
// stand), the data file the block names, and what the sends so far have
// taught the service about it.
//
// Thread rules: plain data; the service's thread.
#pragma once

#include "platform/base/Types.h"

#include <string>
#include <vector>

namespace platform::reminder {

struct PersonRequest {
  ULONG_PTR code = 0;  // REM_PROGRAM_DISMISS or REM_PROGRAM_UPDATE
  std::vector<BYTE> block;
  std::u16string file;  // the data file the block names

  // A send went without an answer, or the program answered that it did not
  // store the request: it may hold part or all of it all the same, so it is
  // sent again only when its reminder list, read, shows it not done.
  bool mayBeStored = false;
  // Set with mayBeStored: before the list is read the program is asked
  // whether it has that file open and loaded.
  bool askWhere = false;
  // Tries that did not land: each waits longer before the next, so that a
  // file that stays locked is not written, nor the program asked, at every
  // turn.
  int misses = 0;
  // The journal lines of the last try (a line the next try has too is not
  // journaled again).
  std::vector<std::string> lastTry;
};

// Reads the person's dismiss or snooze (the stand-in's REM_STANDIN_PERSON_ACTS
// block after its code): false, and *request untouched, unless the code is a
// dismiss or a snooze and the block has that request's size and version, a
// data file in its file field and, for a snooze, a record that fits the block.
bool ReadPersonRequest(ULONG_PTR code, const BYTE* bytes, size_t size, PersonRequest* request);

// A 260-unit path field up to its zero; false when the field holds none.
bool ReadPathField(const BYTE* bytes, size_t offset, std::u16string& path);

DWORD ReadU32(const BYTE* bytes, size_t offset);

}  // namespace platform::reminder
