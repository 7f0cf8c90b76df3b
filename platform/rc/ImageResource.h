// Bitmaps, icons, toolbars and named resources as the resource tool compiles
// them. Bitmaps and icons are the bytes of the .bmp and .ico files, unchanged
// (a bitmap starts with its BM file header, an icon with its directory);
// decoding them is the drawing layer's job. A toolbar resource lists its
// buttons; its images are the bitmap with the same id.
//
// The data is constant and lives as long as its image. Thread-safe.
#pragma once

#include "platform/base/Types.h"
#include "platform/system/Handle.h"

#include <cstddef>

namespace platform::rc {

struct ImageResource {
  UINT id;
  const BYTE* bytes;
  std::size_t size;
};

struct ToolbarResource {
  UINT id;
  WORD image_width;  // of one button image, in pixels
  WORD image_height;
  const WORD* buttons;  // command ids in order; 0 is a separator
  std::size_t button_count;
};

// A named resource of a type of its own, as the script wrote its words
// (the shell's HI_RES_AWARE of type CEUX, say). Names are upper case.
struct CustomResource {
  const char16_t* name;
  const char16_t* type;
  const BYTE* bytes;
  std::size_t size;
};

// Resource `id` of `module` (null: the executable), or null with last error
// ERROR_RESOURCE_NAME_NOT_FOUND.
const ImageResource* FindBitmapBytes(HINSTANCE module, UINT id);
const ImageResource* FindIcon(HINSTANCE module, UINT id);
const ToolbarResource* FindToolbar(HINSTANCE module, UINT id);
// The resource `name` of `type` (either case), or null with the same last error.
const CustomResource* FindCustomResource(HINSTANCE module, const char16_t* name, const char16_t* type);

}  // namespace platform::rc
