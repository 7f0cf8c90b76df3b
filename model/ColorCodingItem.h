// CColorCodingItem: the colour coding of one task (a row of ColorCoding; ID =
// ColorCodingID), owned by its CTodoItem.
//
// ColorCodingRecord, 88 + 2f bytes (f font name units):
//   0       u32     version = 1
//   4       i32     TodoItemID
//   8       string  Font
//  12 + 2f  19 x i32 the style values in the order of the fields below
// Every style value is -1 (not set: inherit) after Reset.
// Thread rules: as CDataItem.
#pragma once

#include "model/DataItem.h"

#define COLOR_CODING_VALUE(name)                     \
  LONG Get##name() const { return m_values[k##name]; } \
  void Set##name(LONG value) { m_values[k##name] = value; }

class CColorCodingItem : public CDataItem {
 public:
  // The nineteen values in record order.
  enum Value {
    kSize,
    kBold,
    kItalic,
    kUnderline,
    kStrikeThrough,
    kFontColor,
    kHighlightColor,
    kChildrenIheritColorCoding,
    kUnderlineColor,
    kSideBarColor,
    kBackgroundColor1_1,
    kBackgroundColor1_2,
    kBackgroundColor2_1,
    kBackgroundColor2_2,
    kUnderlineEntireRowColor,
    kUnderlineEntireRowthickness,
    kUnderlineDotted,
    kBackgroundGradientToCenter,
    kIndentRowLineAndBackground,
    kValueCount
  };

  CColorCodingItem() { CColorCodingItem::Reset(); }
  using CDataItem::FromByteArray;

  void Reset() override;
  CDataItem* Clone() const override;
  void CopyTo(CDataItem* target) const override;
  DWORD GetByteSize() const override;
  BYTE* ToByteArray(BYTE* buffer) const override;
  const BYTE* FromByteArray(const BYTE* buffer, const BYTE* end) override;

  LONG GetTodoItemID() const { return m_nTodoItemID; }
  void SetTodoItemID(LONG id) { m_nTodoItemID = id; }
  CString GetFont() const { return m_strFont; }
  void SetFont(LPCTSTR font) { m_strFont = font; }
  BOOL IsFontEmpty() const { return m_strFont.IsEmpty(); }
  LONG GetValue(Value which) const { return m_values[which]; }
  void SetValue(Value which, LONG value) { m_values[which] = value; }

  COLOR_CODING_VALUE(Size)
  COLOR_CODING_VALUE(Bold)
  COLOR_CODING_VALUE(Italic)
  COLOR_CODING_VALUE(Underline)
  COLOR_CODING_VALUE(StrikeThrough)
  COLOR_CODING_VALUE(FontColor)
  COLOR_CODING_VALUE(HighlightColor)
  COLOR_CODING_VALUE(ChildrenIheritColorCoding)
  COLOR_CODING_VALUE(UnderlineColor)
  COLOR_CODING_VALUE(SideBarColor)
  COLOR_CODING_VALUE(BackgroundColor1_1)
  COLOR_CODING_VALUE(BackgroundColor1_2)
  COLOR_CODING_VALUE(BackgroundColor2_1)
  COLOR_CODING_VALUE(BackgroundColor2_2)
  COLOR_CODING_VALUE(UnderlineEntireRowColor)
  COLOR_CODING_VALUE(UnderlineEntireRowthickness)
  COLOR_CODING_VALUE(UnderlineDotted)
  COLOR_CODING_VALUE(BackgroundGradientToCenter)
  COLOR_CODING_VALUE(IndentRowLineAndBackground)

 private:
  LONG m_nTodoItemID = 0;
  CString m_strFont;
  LONG m_values[kValueCount];
};

#undef COLOR_CODING_VALUE
