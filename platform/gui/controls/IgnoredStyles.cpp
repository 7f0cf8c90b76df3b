/*
 * Holds the constant table of styles left without effect and hands it out as a read-only view.
 */
#include "platform/gui/controls/IgnoredStyles.h"

#include "platform/gui/WinStyles.h"

namespace platform::controls {

namespace {

constexpr IgnoredStyle kIgnored[] = {
    {u"*", "WS_CLIPSIBLINGS", WS_CLIPSIBLINGS, WS_CLIPSIBLINGS,
     "every child window clips the siblings above it, with the bit or without, as on the device where it is implied"},
    {u"STATIC", "WS_GROUP", WS_GROUP, WS_GROUP,
     "every LTEXT of a script carries it; it would end a group of radio buttons, but the labels of an option sit "
     "between its radio button and the next, so a label's bit ends no group"},
};

}  // namespace

// The span points into kIgnored, which has static storage, so callers may keep it without copying.
std::span<const IgnoredStyle> IgnoredStyles() { return kIgnored; }

}  // namespace platform::controls
