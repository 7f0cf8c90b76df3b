// The remote functions of the device sync library, as the RAPI extension
// exports run them: the device id, the versions, and the four operations on
// a data file, which run vbqutil with a verb and a request file and read its
// response (UtilFiles.h).
//
// Each takes the input buffer and hands out a new output buffer (LocalAlloc)
// or, for input that does not parse, none.
//
// Thread rules: any thread; each call works on its own temporary files.
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/Types.h"

BYTE* RapiGetDeviceID(DWORD* pOutLength);
BYTE* RapiGetVersions(DWORD* pOutLength);
BYTE* RapiCreateVBDFile(const BYTE* input, DWORD inLength, DWORD* pOutLength);
BYTE* RapiGetHasModifications(const BYTE* input, DWORD inLength, DWORD* pOutLength);
BYTE* RapiGetModifications(const BYTE* input, DWORD inLength, DWORD* pOutLength);
BYTE* RapiApplyModifications(const BYTE* input, DWORD inLength, DWORD* pOutLength);

// How long the library waits for vbqutil (tests shorten it).
void SetUtilityTimeout(DWORD milliseconds);
