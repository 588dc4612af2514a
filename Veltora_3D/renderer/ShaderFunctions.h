// The two GPU functions of one engine shader, looked up in the device's default library by
// "vertexShader" + name and "fragmentShader" + name, and the cached pipeline of one draw state.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Veltora_3D/renderer/ShaderUniforms.h"
#include "platform/mtl/Resources.h"

namespace mtl {
class Device;
class RenderPipelineState;
class DepthStencilState;
}  // namespace mtl

namespace app {

struct ShaderFunctions {
    std::string name;
    std::shared_ptr<mtl::Function> vertexFunction;
    std::shared_ptr<mtl::Function> fragmentFunction;
    std::vector<UniformType> uniformTypes;

    // Opens the default library anew; throws RuntimeError "Shader <name> is not found in library"
    // when either function is missing, said once per process on standard error with the reason (the
    // file that cannot be read, or the function it does not define). A missing library stops the
    // process.
    ShaderFunctions(std::string name, mtl::Device& device);
};

struct RenderPipelineStateWithDepth {
    std::shared_ptr<mtl::RenderPipelineState> renderPipelineState;
    std::shared_ptr<mtl::DepthStencilState> depthState;
    mtl::CullMode cullMode = mtl::CullMode::None;
};

}  // namespace app
