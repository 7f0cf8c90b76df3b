// Upward: base reads gui.
#include "platform/gui/Window.h"
