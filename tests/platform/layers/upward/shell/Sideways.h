// Sideways: shell reads com, a peer of the same rank.
#include "platform/com/Unknown.h"
