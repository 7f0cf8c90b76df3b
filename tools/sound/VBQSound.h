// vbqsound (the platform's "VBQSound.exe"): plays the one sound file named
// by its command line through the media player control, hosted in an
// invisible window of its own, and ends when the sound should be over: its
// duration (3 s when it cannot be read, 10 s when it reads as 0) and 100 ms
// more. A missing file gives the stop beep and exit code 0; otherwise the
// exit code is the result of the last step that ran.
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/Types.h"

struct IWMPMedia;

HRESULT VBQSoundMain(LPCTSTR commandLine);

// How long the program plays the sound, in milliseconds (the margin comes
// on top): its duration; 10 s when that reads as exactly 0; 3 s without a
// media item or when its duration cannot be read.
double GetPlayTime(IWMPMedia* media);
