#include "platform/appkit/Backend.h"

#include "platform/appkit/HeadlessBackend.h"
#ifdef APPKIT_HAS_SYSTEM
#include "platform/system/System.h"
#endif

namespace appkit {

namespace {
std::shared_ptr<Backend>& current() {
    static std::shared_ptr<Backend> backend;
    return backend;
}
}  // namespace

void installBackend(std::shared_ptr<Backend> backend) { current() = std::move(backend); }

Backend& backend() {
    if (!current()) current() = std::make_shared<HeadlessBackend>();
    return *current();
}

void postScreenParametersDidChange() {
#ifdef APPKIT_HAS_SYSTEM
    sys::defaultCenter().post(sys::notifications::APPLICATION_DID_CHANGE_SCREEN_PARAMETERS);
#endif
}

}  // namespace appkit
