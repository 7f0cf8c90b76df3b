// MENU, MENUEX and ACCELERATORS blocks, after "id TYPE [options]":
//
//   MENU:     block-of( item )
//     item  := MENUITEM string , id { [,] option } | MENUITEM SEPARATOR
//            | POPUP string { [,] option } block-of( item )
//     option := CHECKED | GRAYED | INACTIVE | MENUBARBREAK | MENUBREAK | HELP
//   MENUEX:   block-of( item )
//     item  := MENUITEM string [, [id] [, [type] [, [state]]]] | MENUITEM SEPARATOR
//            | POPUP string [, [id] [, [type] [, [state] [, help-id]]]] block-of( item )
//   ACCELERATORS: block-of( event , id [, type] { [,] option } )
//     event := string ("a", "^C") | expr (a character or virtual-key code)
//     type  := ASCII | VIRTKEY;  option := NOINVERT | ALT | SHIFT | CONTROL
//
// GRAYED is MF_GRAYED, INACTIVE MF_DISABLED, HELP MFT_RIGHTJUSTIFY; MENUEX's
// type and state are kept as written (MFS_GRAYED is both grey bits).
// "^C" is control-C (3) and cannot be a virtual key; SHIFT and CONTROL need
// VIRTKEY; a VIRTKEY letter given as a string is its upper-case code.
#pragma once

#include "Ast.h"
#include "Cursor.h"

namespace vorbelrc {

Menu ParseMenu(Cursor& c, std::uint16_t id, bool extended, const SourceLocation& where);
Accelerators ParseAccelerators(Cursor& c, std::uint16_t id, const SourceLocation& where);

}  // namespace vorbelrc
