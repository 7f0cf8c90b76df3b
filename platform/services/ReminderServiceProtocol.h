// The reminder service's published interface: the messages its window
// "VBQRem_Notify_Class" accepts and the byte layouts of their WM_COPYDATA
// blocks. The main program (the sender) and the stand-in service (the
// receiver) both use these definitions, so the numbers and offsets live in
// one place. Little-endian, UTF-16 paths in fixed 260-unit fields.
//
// Constants and plain layout helpers only; thread-safe.
#pragma once

#include "platform/base/Types.h"
#include "platform/gui/WinMessages.h"

#include <cstddef>

constexpr LPCTSTR REMINDER_SERVICE_WINDOW_CLASS = u"VBQRem_Notify_Class";
constexpr LPCTSTR REMINDER_SERVICE_EVENT_NAME = u"VBQREMNOTIFY";

// WM_COPYDATA codes.
constexpr ULONG_PTR REM_DATA_RELOAD_START = 131;
constexpr ULONG_PTR REM_DATA_RELOAD_END = 132;
constexpr ULONG_PTR REM_FILE_CREATE_START = 133;
constexpr ULONG_PTR REM_FILE_CREATE_END = 134;
constexpr ULONG_PTR REM_ITEM_NOTIFY = 260;

// Window messages.
constexpr UINT WM_REM_ACTIVATE = WM_USER + 134;  // sent, 10000 ms time-out
constexpr UINT WM_REM_REFRESH = WM_USER + 135;   // posted, lParam = REM_REFRESH_MARKER
// What WM_REM_REFRESH carries in lParam; the service ignores other values.
constexpr LPARAM REM_REFRESH_MARKER = 0x52454652;  // "REFR"

constexpr DWORD REM_MESSAGE_VERSION = 1;
constexpr int REM_FILE_UNITS = 260;

// REM_FILE_MESSAGE_DATA (codes 131 to 134), 524 bytes:
//   0: u32 version 1
//   4: WCHAR file[260], zero-terminated, the rest zero
constexpr size_t REM_FILE_MESSAGE_SIZE = 524;

// REM_ITEM_MESSAGE_DATA (code 260), n + 539 bytes:
//   0: u32 version 1
//   4: WCHAR file[260], zero-terminated
// 524: u32 change kind (1 removed, 2 added, 3 changed)
// 528: i32 reminder ID
// 532: u32 n
// 536: n bytes, the owning task's byte record (none for a removed reminder)
// 536 + n: 3 bytes without meaning
constexpr size_t REM_ITEM_KIND_OFFSET = 524;
constexpr size_t REM_ITEM_ID_OFFSET = 528;
constexpr size_t REM_ITEM_SIZE_OFFSET = 532;
constexpr size_t REM_ITEM_RECORD_OFFSET = 536;
constexpr size_t REM_ITEM_FIXED_SIZE = 539;
constexpr size_t REM_FILE_OFFSET = 4;

// What the service sends back to the main program's notify window when the
// person dismisses or snoozes a reminder: a WM_COPYDATA request of that
// window's protocol (REM_DISMISS_REMINDER 250, REM_UPDATE_REMINDER 251).
constexpr LPCTSTR REMINDER_SERVICE_PROGRAM_WINDOW_CLASS = u"VBQ_Notify_Class";
// The program's answer to a request it refused because a job of its own had
// the file then (an import, a sync, a reload): nothing was changed, and the
// service keeps the request and sends it again (ERROR_LOCK_VIOLATION as an
// HRESULT, as the program's protocol defines it).
constexpr LONG REM_PROGRAM_ANSWER_JOB_RUNNING = static_cast<LONG>(0x80070021);

// The fields of the program's requests that the service reads itself (the
// program's protocol defines them; its tests check that the two agree):
// REM_DISMISS_REMINDER (250), 532 bytes:
//   0: u32 version 1, 4: i32 reminder ID, 8: i32 to-do item ID, 12: WCHAR file[260]
// REM_UPDATE_REMINDER (251), n + 528 bytes:
//   0: u32 version 1, 4: WCHAR file[260], 524: u32 n, 528: n bytes, a reminder record
// LP_REM_GETLIST_MESSAGE_DATA (252), 1056 bytes: the open file's active
// reminders (state 1) whose task's stamp is newer than the given one,
// written as text into the named answer file; answered 1 when written:
//   0: u32 version 1, 4: WCHAR file[260], 524: WCHAR answer file[260],
//   1044: 4 reserved bytes, 1048: i64 stamp
constexpr ULONG_PTR REM_PROGRAM_DISMISS = 250;
constexpr ULONG_PTR REM_PROGRAM_UPDATE = 251;
constexpr ULONG_PTR REM_PROGRAM_GET_LIST = 252;
constexpr size_t REM_PROGRAM_DISMISS_ID_OFFSET = 4;
constexpr size_t REM_PROGRAM_DISMISS_TODO_OFFSET = 8;
constexpr size_t REM_PROGRAM_DISMISS_FILE_OFFSET = 12;
constexpr size_t REM_PROGRAM_DISMISS_SIZE = 532;
constexpr size_t REM_PROGRAM_UPDATE_FILE_OFFSET = 4;
constexpr size_t REM_PROGRAM_UPDATE_SIZE_OFFSET = 524;
constexpr size_t REM_PROGRAM_UPDATE_RECORD_OFFSET = 528;
constexpr size_t REM_PROGRAM_GET_LIST_FILE_OFFSET = 4;
constexpr size_t REM_PROGRAM_GET_LIST_ANSWER_OFFSET = 524;
constexpr size_t REM_PROGRAM_GET_LIST_STAMP_OFFSET = 1048;
constexpr size_t REM_PROGRAM_GET_LIST_SIZE = 1056;
// A reminder record (version 1), as far as the service reads it:
//   0: u32 version, 4: i32 to-do item ID, 8: f64 reminder time,
//   16: f64 next alert, ..., 48: i32 state (1 active, 2 dismissed), then more
constexpr size_t REM_RECORD_TODO_OFFSET = 4;
constexpr size_t REM_RECORD_TIME_OFFSET = 8;
constexpr size_t REM_RECORD_NEXT_ALERT_OFFSET = 16;
constexpr size_t REM_RECORD_STATE_OFFSET = 48;
constexpr size_t REM_RECORD_MIN_SIZE = 52;
// What the service asks before it sends again a request that the program
// answered "not stored" (0), to tell whether it can still land:
// MSG_FILE_IN_USE (125; 1 when that file is open) and MSG_GET_OPENFILETYPE
// (138; 0 when no file is open), both in the FILE layout, 528 bytes:
//   0: u32 version 1, 4: u32 parameter (0), 8: WCHAR file[260]
// and the plain message WM_IS_DATA_LOADED (nonzero while a file is being
// loaded). The program answers these beside its jobs too.
constexpr ULONG_PTR REM_PROGRAM_FILE_IN_USE = 125;
constexpr ULONG_PTR REM_PROGRAM_GET_OPEN_FILE_TYPE = 138;
constexpr size_t REM_PROGRAM_FILE_FILE_OFFSET = 8;
constexpr size_t REM_PROGRAM_FILE_SIZE = 528;
constexpr UINT REM_PROGRAM_IS_DATA_LOADED = WM_USER + 301;

// The stand-in only (it shows no reminders): a WM_COPYDATA that stands for
// the person's dismiss or snooze, n + 4 bytes:
//   0: u32 the request's code (250 or 251)
//   4: n bytes, the request's block, sent on as they stand
// The stand-in answers 1 when it takes the request (its block well formed)
// and sends it later, in order. It counts a request done only when the
// program answers 1 (stored). One that the program refused or did not store,
// or whose send failed or timed out, is kept and sent again when it can land
// (the program running with that file open and loaded), and given up only
// when it never can (the file gone, or one no store can write); a send
// that failed, or was answered "not stored", may have stored part or all of
// it, so before sending again the stand-in reads the program's reminder list
// and does not send what it already holds.
constexpr ULONG_PTR REM_STANDIN_PERSON_ACTS = 300;
constexpr size_t REM_ACTS_BLOCK_OFFSET = 4;
// The stand-in only, for tests: the next `posts` PostMessage calls and the
// next `timers` SetTimer calls the service makes fail, as a full message
// queue or timer table would (ERROR_NOT_ENOUGH_QUOTA), 8 bytes:
//   0: u32 posts, 4: u32 timers
constexpr ULONG_PTR REM_STANDIN_FAIL_CALLS = 301;
constexpr size_t REM_FAIL_CALLS_SIZE = 8;
