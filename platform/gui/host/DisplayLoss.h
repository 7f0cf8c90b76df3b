// What the desktop host does when its X display goes away (the X server
// ended, a remote display dropped): the program ends at once with exit code
// 1, after one line on stderr saying why.
//
// Xlib's own handler calls exit(), on whichever thread met the broken
// connection: the host's, whose end the static destructors then wait for.
// Ending with ExitProcess instead runs no destructors; what the program
// stores is saved at every change, the kernel drops its locks, and the files
// it leaves in the run folder are taken as stale by the next start.
//
// Any thread; installing again changes nothing.
#pragma once

namespace platform::host {

void EndOnDisplayLoss();

}  // namespace platform::host
