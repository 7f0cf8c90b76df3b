// The three modal windows of the platform (a message box, DialogBoxParam and
// CDialog::DoModal), each answered by a tap on its OK once it is up, for the
// tests of what a modal window does to the modes, the activation and the
// focus of the windows under it.
#pragma once

#include "platform/gui/Activation.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/DialogBox.h"
#include "platform/gui/HookGuards.h"
#include "platform/gui/Input.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/WinApp.h"
#include "platform/rc/Resources.h"
#include "platform/gui/controls/MessageBox.h"
#include "tests/fixtures/platform/framework_dialogs.h"
#include "tests/platform/FrameworkTestControls.h"
#include "tests/platform/PaintTestSupport.h"

#include <functional>
#include <optional>

namespace vorbel::test {

enum class ModalKind { kMessageBox, kDialogBoxParam, kDoModal };

inline const char* ModalKindName(ModalKind kind) {
  switch (kind) {
    case ModalKind::kMessageBox: return "MessageBox";
    case ModalKind::kDialogBoxParam: return "DialogBoxParam";
    case ModalKind::kDoModal: return "CDialog::DoModal";
  }
  return "?";
}

// Shows a modal window of `kind` owned by `owner` and calls `shown` with it
// once it is on the screen and its loop runs (from a message posted when it
// was made). Answers what the modal window answered.
inline INT_PTR RunModal(ModalKind kind, HWND owner, std::function<void(HWND)> shown) {
  RegisterFrameworkTestControls();
  constexpr UINT kShown = WM_APP + 0x51;
  HWND courier = MakePaintWindow(nullptr, WS_POPUP, 0, 0, 1, 1, [&](HWND, UINT msg, WPARAM wParam, LPARAM, LRESULT*) {
    if (msg != kShown) return false;
    shown(reinterpret_cast<HWND>(wParam));
    return true;
  });
  auto tell = [courier](HWND window) { PostMessage(courier, kShown, reinterpret_cast<WPARAM>(window), 0); };
  INT_PTR answer = -1;
  switch (kind) {
    case ModalKind::kMessageBox: {
      platform::ScopedDialogAutoAnswer hook([&](const platform::DialogQuestion& q) -> std::optional<platform::DialogAnswer> {
        tell(q.window);
        return std::nullopt;
      });
      answer = MessageBox(owner, u"Something happened.", u"Quendrix", MB_OKCANCEL);
      break;
    }
    case ModalKind::kDialogBoxParam: {
      static std::function<void(HWND)>* t_tell = nullptr;
      std::function<void(HWND)> toldHere = tell;
      t_tell = &toldHere;
      auto proc = [](HWND dialog, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG && t_tell != nullptr) (*t_tell)(dialog);
        if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
          EndDialog(dialog, LOWORD(wParam));
          return TRUE;
        }
        return FALSE;
      };
      answer = DialogBoxParam(AfxGetResourceHandle(), IDD_FW_EDIT, owner, proc, 0);
      t_tell = nullptr;
      break;
    }
    case ModalKind::kDoModal: {
      class CToldDialog : public CDialog {
       public:
        CToldDialog(CWnd* owner, std::function<void(HWND)> told) : CDialog(IDD_FW_EDIT, owner), m_told(std::move(told)) {}
        BOOL OnInitDialog() override {
          CDialog::OnInitDialog();
          m_told(m_hWnd);
          return TRUE;
        }
        std::function<void(HWND)> m_told;
      };
      CToldDialog dialog(owner ? CWnd::FromHandle(owner) : nullptr, tell);
      answer = dialog.DoModal();
      break;
    }
  }
  DestroyWindow(courier);
  return answer;
}

// Posts a tap on the middle of the modal window's OK as the screen host
// delivers one (through whatever holds the mouse), then Escape, so that the
// window ends even when the tap goes astray.
inline void PostTapOnOk(HWND modal) {
  RECT ok{};
  GetWindowRect(GetDlgItem(modal, IDOK), &ok);
  const POINT pt{(ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2};
  platform::gui::PostMouseInput(WM_LBUTTONDOWN, pt, MK_LBUTTON);
  platform::gui::PostMouseInput(WM_LBUTTONUP, pt, 0);
  platform::gui::PostKeyInput(VK_ESCAPE, true);
  platform::gui::PostKeyInput(VK_ESCAPE, false);
}

inline constexpr ModalKind kModalKinds[] = {ModalKind::kMessageBox, ModalKind::kDialogBoxParam, ModalKind::kDoModal};

}  // namespace vorbel::test
