/*
 * Gives the opaque red a caller can pass to show().
 */
#include "core/platform/notices.h"

namespace corvalo {

QColor Notices::errorRed()
{
    return QColor(0xd3, 0x2f, 0x2f);
}

} // namespace corvalo
