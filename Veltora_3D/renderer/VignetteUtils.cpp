/*
 * Creates the vignette's shader, blending, depth mode and vertex layout once each, as
 * function-local statics. Every call returns a reference to the same object, so all callers share
 * one instance of each.
 */
#include "Veltora_3D/renderer/VignetteUtils.h"

namespace app {

// The first call initialises the static, and the language makes that initialisation happen exactly
// once even under concurrent first calls.
const std::shared_ptr<engine::Shader>& VignetteUtils::VIGNETTE_SHADER() {
    static const auto shader = std::make_shared<engine::Shader>("");
    return shader;
}

const std::shared_ptr<engine::Blending>& VignetteUtils::VIGNETTE_BLENDING() {
    static const auto blending = std::make_shared<engine::Blending>();
    return blending;
}

const std::shared_ptr<engine::DepthMode>& VignetteUtils::VIGNETTE_DEPTH() {
    static const auto depth = std::make_shared<engine::DepthMode>(false, false);
    return depth;
}

const engine::VertexAttributesDescriptor& VignetteUtils::VIGNETTE_ATTRIBS() {
    using engine::AttributeType;
    using engine::VertexFormat;
    static const engine::VertexAttributesDescriptor attribs(
        {engine::VertexAttribute(AttributeType::VERTEX, 0, VertexFormat::HALF2, 0),
         engine::VertexAttribute(AttributeType::AO, 1, VertexFormat::UBYTE_NORMALIZED, 6)},
        8);
    return attribs;
}

}  // namespace app
