// Placeholder until the OpenGL backend lands: no gl device can be made yet.
#include "platform/mtl/Device.h"

namespace mtl {

std::shared_ptr<Device> createHeadlessDevice(std::string* error) {
    setError(error, "the OpenGL backend is not built yet");
    return nullptr;
}

std::shared_ptr<Device> createDeviceOnCurrentContext(std::string* error) {
    setError(error, "the OpenGL backend is not built yet");
    return nullptr;
}

}  // namespace mtl
