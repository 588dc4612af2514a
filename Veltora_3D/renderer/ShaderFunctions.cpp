#include "Veltora_3D/renderer/ShaderFunctions.h"

#include "Veltora_3D/Utilities.h"
#include "platform/mtl/Device.h"

namespace app {

ShaderFunctions::ShaderFunctions(std::string shaderName, mtl::Device& device) : name(std::move(shaderName)) {
    std::string error;
    auto library = device.newDefaultLibrary(&error);
    if (!library) fatalStop("Default shader library not found: " + error);
    vertexFunction = library->newFunctionWithName("vertexShader" + name);
    fragmentFunction = library->newFunctionWithName("fragmentShader" + name);
    if (!vertexFunction || !fragmentFunction) throw RuntimeError{"Shader " + name + " is not found in library"};
}

}  // namespace app
