// How the reminder service stand-in talks to the main program's notify window
// ("VBQ_Notify_Class"): the person's requests, the reminder list it reads
// before it sends one again that the program may hold already, and the
// questions that tell whether a request the program did not store can still
// land there. Each send waits at most `timeoutMs`; what the calls journal
// goes to the try they are part of.
//
// Thread rules: the service's thread. A send handles the messages sent to
// that thread while it waits.
#pragma once

#include "platform/base/Types.h"
#include "platform/services/reminder/Journal.h"
#include "platform/services/reminder/PersonRequest.h"

#include <string>
#include <vector>

namespace platform::reminder {

enum class SendResult {
  NoWindow,    // no program runs: journaled "unsent <code>"
  Unanswered,  // the send failed or timed out: "unanswered <code> <error>"
  Refused,     // refused beside a job, nothing done: "kept <code>"
  Answered,    // *answer holds the answer, the caller's to journal
};
SendResult SendToProgram(ULONG_PTR code, std::vector<BYTE>& block, DWORD timeoutMs, LONG* answer,
                         CTryJournal& journal);

enum class Check {
  Stored,     // the program's list shows the request carried out
  NotStored,  // it does not, or the request is one a list cannot tell: it is sent and the program judges it
  Unread,     // the program answered that it wrote no list, or the list cannot be read: asked again later
  Unasked,    // the program did not answer the list request: asked again later
};
// Asks the program for its active reminders of the request's file and reads
// whether they show the request carried out. The request is the caller's
// copy: the service may end, and drop what it kept, while the send waits.
Check CheckStored(PersonRequest request, DWORD timeoutMs, CTryJournal& journal);

enum class Landing {
  Now,              // the program runs with the request's file open and loaded
  NoProgram,        // no program runs (journaled "unsent <code>"); it may start with the file
  Unknown,          // a question went unanswered (journaled): asked again later
  Loading,          // a file is being loaded
  NotOpen,          // the program runs with no file open
  AnotherFileOpen,  // the program has another file open: not before it has the request's file open again
  FileGone,         // the file is not there (its folder is): nothing can take the request
};
// Whether a request for `file` that the program did not store can land now,
// later or never. It takes more than one question: `ended` (the service's
// end, which may come while a question waits) stops it before the next one,
// and it answers Unknown then.
Landing WhereItCanLand(ULONG_PTR code, std::u16string file, DWORD timeoutMs, const bool& ended,
                       CTryJournal& journal);

}  // namespace platform::reminder
