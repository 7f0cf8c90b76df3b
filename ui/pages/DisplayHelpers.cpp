#include "ui/pages/DisplayHelpers.h"

#include "app/AppContext.h"

int GetItemIconSize(BOOL highResolution, int itemFontHeight) {
  if (highResolution) return itemFontHeight < -8 ? 32 : 16;
  return itemFontHeight > -11 ? 8 : 16;
}

int GetItemIconSize(const CAppContext& context) {
  return GetItemIconSize(context.IsHighResolution(), context.GetItemFontHeight());
}

CString EncodeProjectName(LPCTSTR start, LPCTSTR end, LPCTSTR project, LPCTSTR caption, BOOL prefixNotation) {
  CString encoded;
  encoded.Format(u"%s%s%s", start ? start : u"", project ? project : u"", end ? end : u"");
  CString text = caption ? caption : u"";
  return prefixNotation ? encoded + text : text + encoded;
}

CString ShortenContextName(LPCTSTR name) {
  constexpr int kLongest = 20;
  constexpr int kKept = 17;
  CString text = name ? name : u"";
  if (text.GetLength() <= kLongest) return text;
  int kept = kKept;
  // A lead surrogate at the cut would leave half a character.
  if (text[kept - 1] >= 0xD800 && text[kept - 1] <= 0xDBFF) --kept;
  return text.Left(kept) + u"...";
}
