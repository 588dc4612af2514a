#include "Veltora_3D/renderer/ShaderFunctions.h"

#include "Veltora_3D/Utilities.h"
#include "platform/mtk/ProcessLink.h"
#include "platform/mtl/Device.h"

namespace app {

ShaderFunctions::ShaderFunctions(std::string shaderName, mtl::Device& device) : name(std::move(shaderName)) {
    std::string error;
    auto library = device.newDefaultLibrary(&error);
    if (!library) fatalStop("Default shader library not found: " + error);
    std::string vertexWhy, fragmentWhy;
    vertexFunction = library->newFunctionWithName("vertexShader" + name, &vertexWhy);
    fragmentFunction = library->newFunctionWithName("fragmentShader" + name, &fragmentWhy);
    if (!vertexFunction || !fragmentFunction) {
        // Said once per process however many renderers look it up, as the GPU layer says a shader
        // that does not build: a missing shader is a damaged install, and its draws are skipped.
        mtk::sayOnce("missing shader " + name, "Shader " + name + " is not found in library, its draws are skipped: " +
                                                   (vertexFunction ? fragmentWhy : vertexWhy));
        throw RuntimeError{"Shader " + name + " is not found in library"};
    }
}

}  // namespace app
