// The device id: KernelIoControl(IOCTL_HAL_GET_DEVICEID) answers a DEVICE_ID
// record followed by the id's two parts. The id is derived from the host's
// machine id (/etc/machine-id) by a one-way hash, so it is stable for the
// machine and does not give the machine id away; a host without one gets a
// random id kept in $VORBEL_HOME/device-id.
//
// Size negotiation as on the platform: a buffer too small for the whole
// record fails with ERROR_INSUFFICIENT_BUFFER and, when it holds at least the
// size field, gets the size needed there; the caller then asks again.
//
// Record layout (little-endian, 36 bytes):
//   bytes 0-19   DEVICE_ID (dwSize = 36, offsets and lengths of the parts)
//   bytes 20-27  preset id (8 bytes)
//   bytes 28-35  platform id (8 bytes)
//
// Thread-safe.
#pragma once

#include "platform/base/Types.h"

#include <array>

#define IOCTL_HAL_GET_DEVICEID 0x01010054

struct DEVICE_ID {
  DWORD dwSize;
  DWORD dwPresetIDOffset;
  DWORD dwPresetIDBytes;
  DWORD dwPlatformIDOffset;
  DWORD dwPlatformIDBytes;
};
using PDEVICE_ID = DEVICE_ID*;

// Only IOCTL_HAL_GET_DEVICEID is known; other codes fail with ERROR_NOT_SUPPORTED.
BOOL KernelIoControl(DWORD io_control_code, LPVOID in_buffer, DWORD in_size, LPVOID out_buffer, DWORD out_size,
                     LPDWORD bytes_returned);

namespace platform {

// The 16 id bytes (preset id, then platform id); false when none can be had.
bool DeviceIdBytes(std::array<BYTE, 16>& id);

}  // namespace platform
