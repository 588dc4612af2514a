// The vignette's fixed descriptors, made once per process. The vignette multiplies the colour
// already in the target by its own (source factor zero, destination factor source colour).
#pragma once

#include <memory>

#include "engine/Blending.h"
#include "engine/DepthMode.h"
#include "engine/Shader.h"
#include "engine/VertexAttributesDescriptor.h"

namespace app {

class VignetteUtils {
public:
    VignetteUtils() = delete;

    // Made with an empty name; the pipeline builder names it "Vignette".
    static const std::shared_ptr<engine::Shader>& VIGNETTE_SHADER();
    // Made with the defaults; the pipeline builder sets the multiplying blend.
    static const std::shared_ptr<engine::Blending>& VIGNETTE_BLENDING();
    static const std::shared_ptr<engine::DepthMode>& VIGNETTE_DEPTH();
    // Half-float position pair and a normalised byte, stride 8.
    static const engine::VertexAttributesDescriptor& VIGNETTE_ATTRIBS();
};

}  // namespace app
