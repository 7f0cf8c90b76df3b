// SECURITY_ATTRIBUTES: the platform's creation calls take one; the system
// always passes null, and a non-null value is accepted and ignored (access to
// our objects follows the host's user and file modes).
#pragma once

#include "platform/base/Types.h"

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
using PSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
