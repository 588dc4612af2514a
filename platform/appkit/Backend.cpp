#include "platform/appkit/Backend.h"

#include "platform/appkit/HeadlessBackend.h"
#include "platform/system/System.h"
#include "platform/system/process/NeverDestroyed.h"

namespace appkit {

namespace {
// Never destroyed, as the objects that reach it at exit() may be (the process's owner uninstalls it).
std::shared_ptr<Backend>& current() {
    static sys::NeverDestroyed<std::shared_ptr<Backend>> backend;
    return *backend;
}
}  // namespace

void installBackend(std::shared_ptr<Backend> backend) { current() = std::move(backend); }

Backend& backend() {
    if (!current()) current() = std::make_shared<HeadlessBackend>();
    return *current();
}

void postScreenParametersDidChange() {
    sys::defaultCenter().post(sys::notifications::APPLICATION_DID_CHANGE_SCREEN_PARAMETERS);
}

}  // namespace appkit
