// Fine: gui reads base.
#include "platform/base/Types.h"
