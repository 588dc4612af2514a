// Uniform layouts of the scenes this application carries but does not show: the arctic bay, the
// brutalist rooms and the test landscape. Each table starts with the layouts every scene shares and
// is made once per process; its renderer subclass returns the same map on every call.
#pragma once

#include "Veltora_3D/renderer/ShaderUniforms.h"

namespace app {

const ShadersUniformsTable& arcticShadersUniforms();
const ShadersUniformsTable& brutalismShadersUniforms();
const ShadersUniformsTable& exampleShadersUniforms();

}  // namespace app
