// The main-log lines of the byte-record conversions: ENTER and LEAVE with the
// class name, and plain lines with the offsets reached. Buffer positions are
// logged as their low 32 bits, in the log's "0x%.8x" form.
#pragma once

#include "storage/MainLog.h"

#include <cstdint>

#define RECORD_PTR(p) static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p))

#define RECORD_LOG_ENTER(...) GetLog()->Enter(__VA_ARGS__)
#define RECORD_LOG_LEAVE(...) GetLog()->Leave(__VA_ARGS__)
#define RECORD_LOG_WRITE(...) GetLog()->Write(__VA_ARGS__)
