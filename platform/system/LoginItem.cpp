/*
 * Maps each login-item status to the spelling of its enumerator.
 */
#include "platform/system/LoginItem.h"

namespace sys {

const char* name(LoginItemStatus status) {
    switch (status) {
        case LoginItemStatus::notRegistered: return "notRegistered";
        case LoginItemStatus::enabled: return "enabled";
        case LoginItemStatus::requiresApproval: return "requiresApproval";
        case LoginItemStatus::notFound: return "notFound";
    }
    // A value cast into the enum from outside its four enumerators falls through the switch and
    // reads as "notFound".
    return "notFound";
}

}  // namespace sys
