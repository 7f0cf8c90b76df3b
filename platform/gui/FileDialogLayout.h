// What our common dialogs (file, colour) share: they fill the screen, lay
// their controls out in rows from the top in pixels of the current screen,
// and ask the answering hook through a message they post to themselves once
// they are shown. Used on the dialog's thread.
#pragma once

#include "platform/gui/WinMessages.h"
#include "platform/gui/WinTypes.h"

#include <initializer_list>
#include <utility>

namespace platform::gui {

// Private messages of our common dialogs.
constexpr UINT kAskHookMessage = WM_USER + 0x7F0;
constexpr UINT kOpenFolderMessage = WM_USER + 0x7F1;

// Sets what CommDlgExtendedError answers on this thread.
void SetCommonDialogError(DWORD error);

// Moves the dialog over the whole screen.
void FillScreen(HWND dialog);

// The input panel for a dialog people type into, as the program's own
// dialogs have it: a bar along the dialog's bottom carrying the panel's
// button, and a tap into one of the dialog's text fields raising the panel.
// The shell (platform/shell/DialogInputPanel.h) installs the hook when it is
// loaded; without it a dialog gets neither. The bar, or null.
using DialogInputPanelHook = HWND (*)(HWND dialog);
// Installs the hook; answers the one it replaced.
DialogInputPanelHook SetDialogInputPanelHook(DialogInputPanelHook hook);
HWND GiveInputPanel(HWND dialog);

class DialogLayout {
 public:
  // The rows fill the client area above `bar`, a bar along the dialog's
  // bottom that the layout puts there first (null: the whole client area).
  explicit DialogLayout(HWND dialog, HWND bar = nullptr);

  // A label at the left, as wide as its text needs, and the control taking
  // the rest of the row; the control is `rows` rows high (a combo box's
  // drop-down), the row one.
  void LabelledRow(int labelId, int controlId, int rows = 1);
  void FullRow(int id);
  // Label and control pairs side by side in one row, sharing its width.
  void LabelledColumns(std::initializer_list<std::pair<int, int>> pairs);
  // A band of the full width, `height` pixels high; the next row starts below it.
  RECT Take(int height);
  // The buttons in a row at the bottom right; `fillId` (if not 0) takes the
  // height between the rows so far and the buttons.
  void ButtonRowAndFill(int fillId, std::initializer_list<int> buttons);

  int Margin() const { return margin_; }
  int RowHeight() const { return row_; }
  int ButtonHeight() const;
  int Width() const { return client_.right - 2 * margin_; }
  // Height left below the rows so far.
  int Remaining() const { return client_.bottom - y_; }
  void Place(int id, const RECT& rc) const { Place(id, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top); }

 private:
  void Place(int id, int x, int y, int w, int h) const;
  void Label(int labelId, int controlId, int x, int width, int labelWidth, int rows) const;
  // Room for a label's text in its font, at least the usual label width.
  int LabelWidth(int labelId) const;

  HWND dialog_;
  RECT client_{};
  int margin_;
  int row_;
  int y_;
};

}  // namespace platform::gui
