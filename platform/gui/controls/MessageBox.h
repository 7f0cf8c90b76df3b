// Message boxes, beeps and sounds, and the answering hook that lets tests
// (and scripted runs) answer our own modal windows without a person.
//
// MessageBox shows a window of ours (icon, text, the button set of the
// type) owned by the given window and runs a modal loop on the calling
// thread until a button is pressed; the owner is disabled meanwhile. With
// an answering hook set, the hook is asked first, once the window is shown.
// PlaySound plays a WAV file through the host's audio player where the host
// has a sound device, and answers FALSE with ERROR_NOT_SUPPORTED where it
// has none (ERROR_FILE_NOT_FOUND / ERROR_INVALID_DATA for a missing or
// malformed file). Call these from a thread that owns windows (the hook is
// process-wide).
#pragma once

#include "platform/gui/WinTypes.h"

#include <functional>
#include <optional>
#include <string>

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0x000000F0;
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_DEFMASK = 0x00000F00;
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SYSTEMMODAL = 0x00001000;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;

int MessageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type);
#define MessageBoxW MessageBox
// The framework's form: the caption is the application's name.
int AfxMessageBox(LPCTSTR text, UINT type = MB_OK, UINT helpId = 0);
// The text from the string table of the running module.
int AfxMessageBox(UINT textId, UINT type = MB_OK, UINT helpId = UINT(-1));
BOOL MessageBeep(UINT type);

constexpr DWORD SND_SYNC = 0x0000;
constexpr DWORD SND_ASYNC = 0x0001;
constexpr DWORD SND_NODEFAULT = 0x0002;
constexpr DWORD SND_MEMORY = 0x0004;
constexpr DWORD SND_LOOP = 0x0008;
constexpr DWORD SND_NOSTOP = 0x0010;
constexpr DWORD SND_NOWAIT = 0x00002000;
constexpr DWORD SND_ALIAS = 0x00010000;
constexpr DWORD SND_FILENAME = 0x00020000;
BOOL PlaySound(LPCTSTR sound, HMODULE module, DWORD flags);
#define PlaySoundW PlaySound

namespace platform {

// What one of our modal windows asks.
enum class DialogKind { kMessageBox, kOpenFile, kSaveFile, kColor };
struct DialogQuestion {
  DialogKind kind;
  HWND window;            // the shown window (taps may be sent to it)
  std::u16string caption;
  std::u16string text;    // message text, or the initial file name
  UINT type = 0;          // MB_* of a message box
};
// The hook's answer: the button (IDOK, IDYES...; IDCANCEL cancels any
// dialog), the file chosen (a full path) or the colour. No answer (nullopt)
// lets the window run, e.g. after the hook posted taps to it.
struct DialogAnswer {
  int button = 1;
  std::u16string file;
  COLORREF color = 0;
};
using DialogAutoAnswer = std::function<std::optional<DialogAnswer>(const DialogQuestion&)>;
// Sets (or with an empty function removes) the process's answering hook.
void SetDialogAutoAnswer(DialogAutoAnswer hook);
// The caption AfxMessageBox uses (the framework sets the application name).
void SetMessageBoxAppName(const std::u16string& name);

namespace controls {
// Asks the hook, if any (used by our modal windows).
std::optional<DialogAnswer> AskAutoAnswer(const DialogQuestion& question);
// Runs a modal loop for window until *done; the owner is disabled meanwhile.
void RunModalLoop(HWND window, HWND owner, const bool* done);
}  // namespace controls

}  // namespace platform
