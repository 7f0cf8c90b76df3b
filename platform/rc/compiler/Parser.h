// Turns the preprocessed tokens of a script into its statements.
//
// Grammar (keywords in any case; id := an expression naming 1..65535):
//   script      := { statement }
//   statement   := LANGUAGE expr , expr
//                | STRINGTABLE { option } block-of( expr [,] string )
//                | id DIALOG | DIALOGEX ...         (DialogParser.h)
//                | id MENU | MENUEX ...             (MenuParser.h)
//                | id ACCELERATORS ...              (MenuParser.h)
//                | id BITMAP | ICON { option } string      a file, found beside
//                                                   the script or in the -I folders
//                | id TOOLBAR { option } expr , expr
//                  block-of( BUTTON expr | SEPARATOR )
//                | id DLGINIT { option } block-of( expr , string { , string } )
//                  (control id and the texts to add; dialog `id` must be in the
//                  same script and the control a combo box or list box there)
//   option      := memory flag (DISCARDABLE, MOVEABLE, FIXED, PURE, IMPURE,
//                  PRELOAD, LOADONCALL, SHARED, NONSHARED)
//                | LANGUAGE expr , expr | VERSION expr | CHARACTERISTICS expr
//   block-of(x) := (BEGIN | '{') { x } (END | '}')
// Anything else, including resource kinds the tool does not know, is an
// error at its file and line. Named (non-numeric) resources are not
// supported: a name must be #defined to a number.
#pragma once

#include "Ast.h"
#include "Token.h"

#include <string>
#include <vector>

namespace vorbelrc {

// `include_dirs` are searched for image files after the script's own folder.
// Image files read are appended to the script's `sources`.
Script Parse(const std::vector<Token>& tokens, const std::string& path, const std::vector<std::string>& include_dirs);

}  // namespace vorbelrc
