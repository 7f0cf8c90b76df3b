/*
 * Computes sizes and texts for task rows, zoom captions, labels and drop-down lists. The measuring
 * functions select the window's own font into a client device context before they ask for an
 * extent, because a fresh context holds a default font and would give the wrong size. They read
 * the live window, so its font and text must be set before the call.
 */
#include "ui/pages/DisplayHelpers.h"

#include "app/AppContext.h"
#include "model/TodoItem.h"
#include "platform/gui/Geometry.h"
#include "platform/gui/Wnd.h"
#include "platform/gui/controls/ComboBox.h"
#include "platform/gui/gdi/ClientDC.h"
#include "platform/gui/gdi/ScopedSelect.h"
#include "platform/shell/InputPanel.h"

#include <algorithm>
#include <string>

int GetItemIconSize(BOOL highResolution, int itemFontHeight) {
  // Heights are negative, so a taller font has the smaller number: -12 is below -8 and gives 32,
  // while -8 itself gives 16.
  if (highResolution) return itemFontHeight < -8 ? 32 : 16;
  return itemFontHeight > -11 ? 8 : 16;
}

int GetItemIconSize(const CAppContext& context) {
  return GetItemIconSize(context.IsHighResolution(), context.GetItemFontHeight());
}

CString EncodeProjectName(LPCTSTR start, LPCTSTR end, LPCTSTR project, LPCTSTR caption, BOOL prefixNotation) {
  CString encoded;
  // Null parts count as empty. Start "[", project "Home", end "] " and caption "Call" give "[Home]
  // Call" with prefix notation.
  encoded.Format(u"%s%s%s", start ? start : u"", project ? project : u"", end ? end : u"");
  CString text = caption ? caption : u"";
  return prefixNotation ? encoded + text : text + encoded;
}

CString ShortenContextName(LPCTSTR name) {
  constexpr int kLongest = 20;
  // With the three dots this makes 20, so a shortened name is never longer than the limit.
  constexpr int kKept = 17;
  CString text = name ? name : u"";
  if (text.GetLength() <= kLongest) return text;
  int kept = kKept;
  // A lead surrogate at the cut would leave half a character.
  if (text[kept - 1] >= 0xD800 && text[kept - 1] <= 0xDBFF) --kept;
  return text.Left(kept) + u"...";
}

void FitZoomCaption(CWnd& label, const CTodoItem* task) {
  const CString caption = task != nullptr ? task->GetCaption() : CString();
  if (caption.IsEmpty()) {
    label.SetWindowText(u"\"\"");
    return;
  }
  CString text = u"\"" + caption + u"\".";
  CRect rc;
  label.GetClientRect(&rc);
  {
    CClientDC dc(&label);
    platform::gui::ScopedSelect font(dc.GetSafeHdc(), reinterpret_cast<HFONT>(label.SendMessage(WM_GETFONT)));
    if (dc.GetTextExtent(text).cx > rc.Width()) {
      // The longest beginning whose whole shown text, the opening quote and
      // the ending included, stays narrower than the label.
      const CString ending = u"...\".";
      auto shortened = [&](int keep) { return u"\"" + caption.Left(keep) + ending; };
      auto fits = [&](int keep) { return dc.GetTextExtent(shortened(keep)).cx < rc.Width(); };
      int low = 0;                     // fits, or nothing does
      int high = caption.GetLength();  // does not fit
      // Halves the gap until both are neighbours. With 10 characters of which 6 fit, the pair goes
      // 0/10, 5/10, 5/7, 6/7 and 6 are kept.
      while (high - low > 1) {
        const int middle = (low + high) / 2;
        (fits(middle) ? low : high) = middle;
      }
      text = shortened(low);
    }
  }
  label.SetWindowText(text);
}

int GetWindowTextWidth(CWnd& window) {
  CString text;
  window.GetWindowText(text);
  CClientDC dc(&window);
  platform::gui::ScopedSelect font(dc.GetSafeHdc(), reinterpret_cast<HFONT>(window.SendMessage(WM_GETFONT)));
  SIZE extent{};
  ::GetTextExtentPoint32(dc.GetSafeHdc(), text, text.GetLength(), &extent);
  return static_cast<int>(extent.cx);
}

int GetWindowTextHeight(CWnd& window, int width) {
  CString text;
  window.GetWindowText(text);
  CClientDC dc(&window);
  platform::gui::ScopedSelect font(dc.GetSafeHdc(), reinterpret_cast<HFONT>(window.SendMessage(WM_GETFONT)));
  // DT_CALCRECT draws nothing and only moves the bottom to the wrapped height; DT_NOPREFIX
  // measures an ampersand as a character.
  RECT need{0, 0, width, 0};
  ::DrawText(dc.GetSafeHdc(), text, text.GetLength(), &need, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  return static_cast<int>(need.bottom - need.top);
}

int GetDropListWidthFor(CWnd& box, LPCTSTR text) {
  // The chosen entry is drawn a little in from the left of the field's text area.
  constexpr int kTextIndent = 2;
  CRect client;
  box.GetClientRect(&client);
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  if (!::GetComboBoxInfo(box.m_hWnd, &info)) return client.Width();
  CClientDC dc(&box);
  platform::gui::ScopedSelect font(dc.GetSafeHdc(), reinterpret_cast<HFONT>(box.SendMessage(WM_GETFONT)));
  SIZE extent{};
  ::GetTextExtentPoint32(dc.GetSafeHdc(), text, static_cast<int>(std::char_traits<TCHAR>::length(text)), &extent);
  // Client width less the field leaves frame and button: 100 with a field of 80 leaves 20, so a
  // text of 90 needs 20 + 2 + 90 = 112.
  return client.Width() - static_cast<int>(info.rcItem.right - info.rcItem.left) + kTextIndent +
         static_cast<int>(extent.cx);
}

int BottomAbovePanel(CWnd& window, int bottom) {
  SIPINFO sip{};
  sip.cbSize = sizeof(sip);
  // Without a window, panel information or a visible panel the given bottom stands.
  if (window.GetSafeHwnd() == nullptr || !SipGetInfo(&sip) || (sip.fdwFlags & SIPF_ON) == 0) return bottom;
  POINT top{sip.rcSipRect.left, sip.rcSipRect.top};
  window.ScreenToClient(&top);
  return std::min(bottom, static_cast<int>(top.y));
}
