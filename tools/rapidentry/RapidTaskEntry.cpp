/*
 * Creates the entry object through COM, calls it once and releases it before COM is closed. A
 * failure at either step goes to one helper, which joins the caller's format, the code and the
 * system's text for that code. Both formats must therefore take the code first and the text
 * second.
 */
#include "tools/rapidentry/RapidTaskEntry.h"

#include "newmenu/NewMenuItemServer.h"
#include "platform/base/Printf.h"
#include "platform/com/CoCreate.h"
#include "platform/com/ComInit.h"
#include "platform/gui/Window.h"
#include "platform/gui/controls/MessageBox.h"
#include "platform/system/ErrorText.h"
#include "platform/system/LocalMemory.h"

#include <vector>

namespace {

void ShowFailure(LPCTSTR format, HRESULT hr) {
  LPTSTR system = nullptr;
  FormatMessage(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                static_cast<DWORD>(hr), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPTSTR>(&system),
                0, nullptr);
  LPCTSTR reason = system != nullptr ? system : u"";
  // Room for the system's text, 128 characters for the format and code, and a closing zero. The
  // print is given one place less, so the last zero stays: a 40-character text makes 169 places,
  // 168 of them writable.
  std::vector<TCHAR> message(std::char_traits<TCHAR>::length(reason) + 128 + 1, 0);
  _sntprintf(message.data(), message.size() - 1, format, static_cast<unsigned>(hr), reason);
  MessageBox(GetDesktopWindow(), message.data(), u"Rapid Task Entry Error", MB_OK | MB_ICONSTOP);
  if (system != nullptr) LocalFree(system);
}

}  // namespace

int RapidTaskEntryMain() {
  CoInitializeEx(nullptr, 0);
  INewMenuItemServer* server = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_RapidTaskEntry, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                IID_INewMenuItemServer, reinterpret_cast<void**>(&server));
  if (SUCCEEDED(hr) && server != nullptr) {
    hr = server->CreateNewItem(GetDesktopWindow());
    server->Release();
    if (FAILED(hr)) ShowFailure(u"Error invoking Rapid Task Entry COM object.\nCode: 0x%.8x\nError: %s", hr);
  } else {
    ShowFailure(u"Unable to instantiate the Rapid Task Entry COM object.\nCode: 0x%.8x\nError: %s", hr);
  }
  CoFreeUnusedLibraries();
  CoUninitialize();
  return 0;
}
