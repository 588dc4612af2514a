#include "Veltora_3D/renderer/ShaderFunctions.h"

#include <cstdio>
#include <mutex>
#include <set>

#include "Veltora_3D/Utilities.h"
#include "platform/mtl/Device.h"

namespace app {

namespace {

// Said once per process however many renderers look it up, as the GPU layer says a shader that
// does not build: a missing shader is a damaged install, and its draws are skipped.
void sayMissingOnce(const std::string& name, const std::string& why) {
    // Never destroyed: a lookup may come late.
    static auto* lock = new std::mutex;
    static auto* said = new std::set<std::string>;
    const std::lock_guard hold(*lock);
    if (said->insert(name).second)
        std::fprintf(stderr, "Shader %s is not found in library, its draws are skipped: %s\n", name.c_str(), why.c_str());
}

}  // namespace

ShaderFunctions::ShaderFunctions(std::string shaderName, mtl::Device& device) : name(std::move(shaderName)) {
    std::string error;
    auto library = device.newDefaultLibrary(&error);
    if (!library) fatalStop("Default shader library not found: " + error);
    std::string vertexWhy, fragmentWhy;
    vertexFunction = library->newFunctionWithName("vertexShader" + name, &vertexWhy);
    fragmentFunction = library->newFunctionWithName("fragmentShader" + name, &fragmentWhy);
    if (!vertexFunction || !fragmentFunction) {
        sayMissingOnce(name, vertexFunction ? fragmentWhy : vertexWhy);
        throw RuntimeError{"Shader " + name + " is not found in library"};
    }
}

}  // namespace app
