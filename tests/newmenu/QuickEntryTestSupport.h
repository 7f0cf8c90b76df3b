// Helpers of the quick entry tests: data files made through the SQLite store,
// the remembered values of the quick entry in the registry, and real
// processes (the launcher, the New-menu host stand-in, the main program) on
// the offscreen screen.
#pragma once

#include "model/PlaceItem.h"
#include "model/TodoItem.h"
#include "platform/base/Utf.h"
#include "platform/gui/Activation.h"
#include "platform/gui/DialogCodes.h"
#include "platform/gui/HookGuards.h"
#include "platform/gui/Message.h"
#include "platform/gui/Window.h"
#include "platform/system/Process.h"
#include "platform/system/Registry.h"
#include "platform/system/Thread.h"
#include "platform/system/Wait.h"
#include "storage/SQLiteDataProvider.h"
#include "tests/storage/SqliteTestFile.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quickentry_test {

using vorbel::test::PlatformPathOfHost;

// A new SQLite data file with top-level tasks and contexts; the IDs of the contexts in *placeIds.
inline void MakeDataFile(const std::filesystem::path& host, const std::vector<std::u16string>& tasks,
                         const std::vector<std::u16string>& places = {}, std::vector<LONG>* placeIds = nullptr) {
  CSQLiteDataProvider store;
  std::u16string path = PlatformPathOfHost(host);
  ASSERT_EQ(store.CreateDatabase(path.c_str(), nullptr, nullptr), S_OK);
  ASSERT_EQ(store.Open(path.c_str(), nullptr, nullptr, 0, TRUE), S_OK);
  for (const std::u16string& caption : tasks) {
    CTodoItem item;
    item.SetCaption(caption.c_str());
    ASSERT_EQ(item.CreateUID(), S_OK);
    LONGLONG version = 0;
    ASSERT_EQ(store.GetNextVersion(&version), S_OK);
    item.SetVer(version);
    ASSERT_EQ(store.SaveTodoItem(&item, FALSE), S_OK);
  }
  for (const std::u16string& caption : places) {
    CPlaceItem place;
    place.SetCaption(caption.c_str());
    place.SetUID((u"{00000000-0000-0000-0000-00000000000" + std::u16string(1, char16_t(u'1' + (placeIds ? placeIds->size() : 0))) + u"}").c_str());
    LONGLONG version = 0;
    ASSERT_EQ(store.GetNextVersion(&version), S_OK);
    place.SetVer(version);
    ASSERT_EQ(store.SavePlace(&place), S_OK);
    if (placeIds != nullptr) placeIds->push_back(place.GetID());
  }
  store.Close();
}

// For ScopedDialogAutoAnswer: every message box answered with OK and kept in
// *boxes as "caption: text"; the other questions left to the person.
inline auto AnswerBoxesInto(std::vector<std::u16string>* boxes) {
  return [boxes](const platform::DialogQuestion& question) -> std::optional<platform::DialogAnswer> {
    if (question.kind != platform::DialogKind::kMessageBox) return std::nullopt;
    boxes->push_back(question.caption + u": " + question.text);
    platform::DialogAnswer answer;
    answer.button = IDOK;
    return answer;
  };
}

// Remembered values of the quick entry, as a former opening left them.
inline void Remember(const std::u16string& name, const std::u16string& text) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\VBQ\\VBQNewMenu", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueEx(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                static_cast<DWORD>((text.size() + 1) * 2));
  RegCloseKey(key);
}

inline void Remember(const std::u16string& name, DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\VBQ\\VBQNewMenu", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueEx(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
  RegCloseKey(key);
}

// A program of the build, started headless; closed (killed if need be) when the object goes.
class Program {
 public:
  Program() = default;
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program() {
    if (m_info.hProcess == nullptr) return;
    if (Running()) {
      TerminateProcess(m_info.hProcess, 0);
      WaitForSingleObject(m_info.hProcess, 10000);
    }
    CloseHandle(m_info.hProcess);
    if (m_info.hThread != nullptr) CloseHandle(m_info.hThread);
  }

  bool Start(const char* program, const std::u16string& arguments = u"") {
    setenv("VORBEL_SCREEN", "offscreen", 1);
    std::u16string path = PlatformPathOfHost(program);
    std::u16string line = arguments;
    BOOL started = CreateProcess(path.c_str(), line.empty() ? nullptr : line.data(), nullptr, nullptr, FALSE, 0,
                                 nullptr, nullptr, nullptr, &m_info);
    unsetenv("VORBEL_SCREEN");
    return started != FALSE;
  }
  bool Running() const {
    DWORD code = 0;
    return GetExitCodeProcess(m_info.hProcess, &code) && code == STILL_ACTIVE;
  }
  // The exit code, or -1 when it is still running after `ms`.
  long Wait(DWORD ms) {
    if (WaitForSingleObject(m_info.hProcess, ms) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(m_info.hProcess, &code);
    return static_cast<long>(code);
  }

 private:
  PROCESS_INFORMATION m_info{};
};

// The top-level window with this title (of any process), waited for up to `ms`.
inline HWND WaitForWindow(const char16_t* title, int ms = 60000) {
  for (int waited = 0; waited < ms; waited += 50) {
    if (HWND window = FindWindow(nullptr, title)) return window;
    Sleep(50);
  }
  return nullptr;
}

}  // namespace quickentry_test
