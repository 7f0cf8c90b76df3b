// The main-log lines of the byte-record conversions: ENTER and LEAVE with the
// class name, and plain lines with the offsets reached. Buffer positions are
// logged as their low 32 bits, in the log's "0x%.8x" form.
#pragma once

#include <cstdint>

#define RECORD_PTR(p) static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p))

// The storage log is not linked in yet: the lines go nowhere until it is.
#define RECORD_LOG_ENTER(...) ((void)0)
#define RECORD_LOG_LEAVE(...) ((void)0)
#define RECORD_LOG_WRITE(...) ((void)0)
