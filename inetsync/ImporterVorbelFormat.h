// The tables of the XML format that the export and the import share: the
// day names of "Open", the kinds of "Alert" and the children of
// "CustomFormat".
#pragma once

#include "model/ColorCodingItem.h"
#include "model/ReminderItem.h"
#include "platform/base/String.h"

// "Days" names, Sunday (day 0) first.
inline constexpr const char16_t* kOpenDayNames[7] = {u"SU", u"MO", u"TU", u"WE", u"TH", u"FR", u"SA"};

// One "Alert" per set bit of AlertAction, in this order, with its text. An
// import ORs the bit of each kind it reads into the reminder's default
// AlertAction; type 6 is written but never read back.
struct AlertKind {
  DWORD bit;
  LONG type;                  // "AlertType"
  bool imported;              // read back by an import
  const char16_t* attribute;  // the text's attribute; null: none
  CString (CReminderItem::*text)() const;
  void (CReminderItem::*setText)(LPCTSTR);
};
inline constexpr AlertKind kAlertKinds[] = {
    {0x1, 0, true, nullptr, nullptr, nullptr},
    {0x2, 1, true, nullptr, nullptr, nullptr},
    {0x4, 2, true, u"Emails", &CReminderItem::GetEmail, &CReminderItem::SetEmail},
    {0x8, 3, true, u"AppPath", &CReminderItem::GetAppPath, &CReminderItem::SetAppPath},
    {0x10, 4, true, nullptr, nullptr, nullptr},
    {0x20, 5, true, u"AudioFile", &CReminderItem::GetAudioFile, &CReminderItem::SetAudioFile},
    {0x40, 6, false, nullptr, nullptr, nullptr},
    {0x20000, 100, true, nullptr, nullptr, nullptr},
    {0x10000, 101, true, u"PPCAudioFile", &CReminderItem::GetPPCAudioFile, &CReminderItem::SetPPCAudioFile},
};

// The children of "CustomFormat" after "Font", in order. Colours are written
// when not -1 (inherit), the other values when 0 or above; a style switch
// reads any non-zero value as 1.
struct FormatValue {
  const char16_t* element;
  CColorCodingItem::Value value;
  bool colour;
  bool styleSwitch;
};
inline constexpr FormatValue kFormatValues[] = {
    {u"Size", CColorCodingItem::kSize, false, false},
    {u"Bold", CColorCodingItem::kBold, false, true},
    {u"Italic", CColorCodingItem::kItalic, false, true},
    {u"Underline", CColorCodingItem::kUnderline, false, true},
    {u"underlDotted", CColorCodingItem::kUnderlineDotted, false, true},
    {u"Strikethrough", CColorCodingItem::kStrikeThrough, false, true},
    {u"FontColor", CColorCodingItem::kFontColor, true, false},
    {u"HighlightColor", CColorCodingItem::kHighlightColor, true, false},
    {u"ChildrenIheritColorCoding", CColorCodingItem::kChildrenIheritColorCoding, false, true},
    {u"UnderlineColor", CColorCodingItem::kUnderlineColor, true, false},
    {u"SideBarColor", CColorCodingItem::kSideBarColor, true, false},
    {u"BackgroundColor1_1", CColorCodingItem::kBackgroundColor1_1, true, false},
    {u"BackgroundColor1_2", CColorCodingItem::kBackgroundColor1_2, true, false},
    {u"BackgroundColor2_1", CColorCodingItem::kBackgroundColor2_1, true, false},
    {u"BackgroundColor2_2", CColorCodingItem::kBackgroundColor2_2, true, false},
    {u"UnderlineEntireRowColor", CColorCodingItem::kUnderlineEntireRowColor, true, false},
    {u"UnderlineEntireRowthickness", CColorCodingItem::kUnderlineEntireRowthickness, false, false},
    {u"optIndent", CColorCodingItem::kIndentRowLineAndBackground, false, false},
    {u"optGradientToCenter", CColorCodingItem::kBackgroundGradientToCenter, false, false},
};

