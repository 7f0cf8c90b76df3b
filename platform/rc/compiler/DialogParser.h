// DIALOG and DIALOGEX blocks, after "id DIALOG[EX] [options]":
//
//   x , y , cx , cy [, help-id]                 (help id: DIALOGEX only)
//   { STYLE style | EXSTYLE style | CAPTION string | FONT size , string
//     [, weight , italic [, charset]] | CLASS string | MENU id | LANGUAGE a, b
//     | VERSION n | CHARACTERISTICS n }
//   block-of( control )
//
//   control := CONTROL text , id , class , style , x , y , cx , cy [, exstyle [, help-id]]
//            | text-form text , id , x , y , cx , cy [, style [, exstyle [, help-id]]]
//            | box-form id , x , y , cx , cy [, style [, exstyle [, help-id]]]
//            | ICON text , id , x , y [, cx , cy [, style [, exstyle [, help-id]]]]
//   text-form := LTEXT RTEXT CTEXT PUSHBUTTON DEFPUSHBUTTON PUSHBOX GROUPBOX
//                CHECKBOX AUTOCHECKBOX STATE3 AUTO3STATE RADIOBUTTON AUTORADIOBUTTON
//   box-form  := EDITTEXT COMBOBOX LISTBOX SCROLLBAR
//   text      := string | id (an image resource, as ICON controls name theirs)
//   class     := string | BUTTON | EDIT | STATIC | LISTBOX | COMBOBOX | SCROLLBAR
//   style     := [NOT] expr { | [NOT] expr }
//
// A dialog's style defaults to WS_POPUP | WS_BORDER | WS_SYSMENU until STYLE
// replaces it; CAPTION adds WS_CAPTION, FONT adds DS_SETFONT. A control's
// style is WS_CHILD | WS_VISIBLE plus the short form's defaults, with the
// written style added to it and its NOT terms taken away.
#pragma once

#include "Ast.h"
#include "Cursor.h"

namespace vorbelrc {

Dialog ParseDialog(Cursor& c, std::uint16_t id, bool extended, const SourceLocation& where);

}  // namespace vorbelrc
