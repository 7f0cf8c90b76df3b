/*
 * Holds one process-wide clipboard for two text formats: a map from format to memory block,
 * guarded by one mutex. A program opens it, empties, fills or reads it, and closes it; those steps
 * after opening fail unless the calling thread is the opener. A read of a text format that was not
 * put makes it from the other one and marks it as converted, so a later put can drop the stale
 * copy. Closing after a change passes the text to the listener, while ReplaceClipboardText brings
 * text in without telling it.
 */
#include "platform/gui/Clipboard.h"

#include "platform/base/HResult.h"
#include "platform/base/ProcessHook.h"
#include "platform/gui/HookGuards.h"
#include "platform/gui/Window.h"
#include "platform/system/GlobalMemory.h"
#include "platform/system/ThreadId.h"

#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace platform::gui {
namespace {

struct Board {
  std::mutex mutex;
  bool open = false;
  HWND openWindow = nullptr;
  DWORD openThread = 0;
  HWND owner = nullptr;
  // Set by emptying or putting data, cleared on close; a conversion made by a read leaves it
  // alone, so the listener hears of real changes only.
  bool changed = false;
  std::map<UINT, HANDLE> data;  // blocks the clipboard owns
  std::set<UINT> converted;     // formats made from the other text format
  ClipboardListener listener = nullptr;
  ~Board();  // the blocks go with the process
};
Board& TheBoard() {
  static Board board;
  return board;
}

// The thread decides, not the window. Callers hold the mutex.
bool OpenedByCaller(const Board& b) { return b.open && b.openThread == GetCurrentThreadId(); }

void FreeAll(Board& b) {
  for (auto& [format, block] : b.data) LocalFree(block);
  b.data.clear();
  b.converted.clear();
}

Board::~Board() { FreeAll(*this); }

// The text of a block, read no further than the block reaches.
std::u16string UnicodeOf(HANDLE block) {
  // Rounds down, so a block of 5 bytes is read as 2 units and never past its end.
  size_t units = LocalSize(block) / sizeof(char16_t);
  const auto* p = static_cast<const char16_t*>(block);
  size_t n = 0;
  while (n < units && p[n]) ++n;
  return std::u16string(p, n);
}
std::u16string LatinOf(HANDLE block) {
  size_t bytes = LocalSize(block);
  // Unsigned, so byte 0xE9 widens to U+00E9 and not to a sign-extended value.
  const auto* p = static_cast<const unsigned char*>(block);
  std::u16string s;
  for (size_t i = 0; i < bytes && p[i]; ++i) s.push_back(p[i]);
  return s;
}

HANDLE UnicodeBlock(const std::u16string& text) {
  // One unit more than the text, zeroed, serves as terminator: 3 characters take 8 bytes, of which
  // 6 are copied.
  void* block = LocalAlloc(LMEM_ZEROINIT, (text.size() + 1) * sizeof(char16_t));
  if (block) std::memcpy(block, text.data(), text.size() * sizeof(char16_t));
  return block;
}
HANDLE LatinBlock(const std::u16string& text) {
  auto* block = static_cast<unsigned char*>(LocalAlloc(LMEM_ZEROINIT, text.size() + 1));
  if (block) {
    // A unit above 0xFF has no Latin-1 byte: U+20AC becomes '?', and a surrogate pair becomes two.
    for (size_t i = 0; i < text.size(); ++i) block[i] = text[i] < 0x100 ? static_cast<unsigned char>(text[i]) : '?';
  }
  return block;
}

// Prefers the Unicode block, which may hold characters the Latin-1 one lost. The caller holds the
// mutex; nullopt means no text at all, unlike an empty text.
std::optional<std::u16string> TextLocked(const Board& b) {
  if (auto it = b.data.find(CF_UNICODETEXT); it != b.data.end()) return UnicodeOf(it->second);
  if (auto it = b.data.find(CF_TEXT); it != b.data.end()) return LatinOf(it->second);
  return std::nullopt;
}

}  // namespace

void SetClipboardListener(ClipboardListener listener) { ExchangeClipboardListener(listener); }

ClipboardListener ExchangeClipboardListener(ClipboardListener listener) {
  std::lock_guard lock(TheBoard().mutex);
  // After the swap the parameter holds the previous listener, which is returned so that a caller
  // can put it back.
  std::swap(TheBoard().listener, listener);
  return listener;
}

namespace {
const ProcessHookListing kClipboardListenerListing{"the clipboard listener", [] {
  std::lock_guard lock(TheBoard().mutex);
  return PointerReading(reinterpret_cast<const void*>(TheBoard().listener));
}};
}  // namespace

bool ReplaceClipboardText(const std::u16string& text) {
  Board& b = TheBoard();
  std::lock_guard lock(b.mutex);
  // A program between open and close may still use blocks it was handed, so they are not freed
  // under it.
  if (b.open) return false;
  FreeAll(b);
  b.owner = nullptr;
  if (HANDLE block = UnicodeBlock(text)) b.data[CF_UNICODETEXT] = block;
  return true;
}

std::u16string ClipboardText() {
  std::lock_guard lock(TheBoard().mutex);
  return TextLocked(TheBoard()).value_or(u"");
}

// The listener stays installed.
void ResetClipboard() {
  Board& b = TheBoard();
  std::lock_guard lock(b.mutex);
  FreeAll(b);
  b.open = false;
  b.openWindow = b.owner = nullptr;
  b.openThread = 0;
  b.changed = false;
}

}  // namespace platform::gui

using platform::gui::TheBoard;

BOOL OpenClipboard(HWND owner) {
  if (owner && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  auto& b = TheBoard();
  std::lock_guard lock(b.mutex);
  // The same thread may open again with the same window, but opens are not counted: one close ends
  // them all. With a null window only the thread tells callers apart.
  if (b.open && (b.openWindow != owner || b.openThread != GetCurrentThreadId())) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  b.open = true;
  b.openWindow = owner;
  b.openThread = GetCurrentThreadId();
  return TRUE;
}

BOOL CloseClipboard() {
  auto& b = TheBoard();
  platform::gui::ClipboardListener listener = nullptr;
  std::u16string text;
  {
    std::lock_guard lock(b.mutex);
    if (!platform::gui::OpenedByCaller(b)) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
      return FALSE;
    }
    b.open = false;
    b.openWindow = nullptr;
    b.openThread = 0;
    if (b.changed) {
      b.changed = false;
      listener = b.listener;
      // Copied under the lock, because another thread may replace the blocks once it is released.
      text = platform::gui::TextLocked(b).value_or(u"");
    }
  }
  // Called with the mutex released, so a listener that reads the clipboard does not deadlock on
  // it.
  if (listener) listener(text);
  return TRUE;
}

BOOL EmptyClipboard() {
  auto& b = TheBoard();
  std::lock_guard lock(b.mutex);
  if (!platform::gui::OpenedByCaller(b)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  platform::gui::FreeAll(b);
  // Ownership changes here and not on a put; opening with a null window leaves no owner.
  b.owner = b.openWindow;
  b.changed = true;
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  auto& b = TheBoard();
  std::lock_guard lock(b.mutex);
  if (!platform::gui::OpenedByCaller(b)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  if (!data || (format != CF_TEXT && format != CF_UNICODETEXT)) {
    SetLastError(ERROR_INVALID_PARAMETER);  // delayed rendering and other formats are not ours
    return nullptr;
  }
  auto& slot = b.data[format];
  // Putting the same block again must not free it, as it stays in the slot.
  if (slot && slot != data) LocalFree(slot);
  slot = data;
  b.converted.erase(format);
  // A conversion made earlier no longer matches.
  UINT other = format == CF_TEXT ? CF_UNICODETEXT : CF_TEXT;
  // Only a converted block goes; one the program put itself stays. After Unicode "A" is read as
  // CF_TEXT, putting Unicode "B" frees the Latin "A", and the next CF_TEXT read converts "B".
  if (auto it = b.data.find(other); it != b.data.end() && b.converted.erase(other)) {
    LocalFree(it->second);
    b.data.erase(it);
  }
  b.changed = true;
  return data;
}

HANDLE GetClipboardData(UINT format) {
  auto& b = TheBoard();
  std::lock_guard lock(b.mutex);
  if (!platform::gui::OpenedByCaller(b)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  if (auto it = b.data.find(format); it != b.data.end()) return it->second;
  std::optional<std::u16string> text = platform::gui::TextLocked(b);
  if (!text || (format != CF_TEXT && format != CF_UNICODETEXT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HANDLE block = format == CF_TEXT ? platform::gui::LatinBlock(*text) : platform::gui::UnicodeBlock(*text);
  if (block) {
    // Stored so that the clipboard owns the new block and a repeated read returns the same one.
    b.data[format] = block;
    b.converted.insert(format);
  }
  return block;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  auto& b = TheBoard();
  std::lock_guard lock(b.mutex);
  if (format != CF_TEXT && format != CF_UNICODETEXT) return FALSE;
  // Either format is enough, since GetClipboardData converts; the clipboard need not be open.
  return b.data.count(CF_TEXT) || b.data.count(CF_UNICODETEXT);
}

HWND GetClipboardOwner() {
  std::lock_guard lock(TheBoard().mutex);
  return TheBoard().owner;
}

HWND GetOpenClipboardWindow() {
  std::lock_guard lock(TheBoard().mutex);
  return TheBoard().open ? TheBoard().openWindow : nullptr;
}
