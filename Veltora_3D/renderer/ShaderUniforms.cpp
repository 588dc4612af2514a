/*
 * Builds the uniform layouts for each shader and the scene's table that maps shader names to them.
 * Each layout is a list of slots giving stage, packing and binding index. Every layout and the
 * table are function-local statics, built once on first call and returned by reference.
 * sharedShadersUniforms instead returns a fresh copy on each call, so the Veltora table can start
 * from it and add its own shaders.
 */
#include "Veltora_3D/renderer/ShaderUniforms.h"

namespace app {

namespace {

constexpr UniformType V = UniformType::VERTEX;
constexpr UniformType F = UniformType::FRAGMENT;
constexpr UniformDataType FP32 = UniformDataType::FP32;
constexpr UniformDataType FP16 = UniformDataType::FP16;
constexpr UniformDataType TEX = UniformDataType::TEXTURE;

}  // namespace

// A polynomial hash with multiplier 31 over the two ordinals and the index, using the same three
// fields that operator== compares. Unsigned arithmetic makes any overflow wrap. For example, with
// ordinals 1 and 8 and index 0 the result is (1*31+8)*31+0 = 1209.
std::int32_t Uniform::hashCode() const {
    std::uint32_t h = static_cast<std::uint32_t>(engine::ordinal(type));
    h = h * 31u + static_cast<std::uint32_t>(engine::ordinal(dataType));
    h = h * 31u + static_cast<std::uint32_t>(index);
    return static_cast<std::int32_t>(h);
}

std::string Uniform::toString() const {
    return "Uniform(type=" + std::string(engine::name(type)) + ", dataType=" + std::string(engine::name(dataType)) +
           ", index=" + std::to_string(index) + ")";
}

const UniformLayout& vignetteUniforms() {
    static const UniformLayout layout = {{V, FP16, 1}, {V, FP16, 2}};
    return layout;
}

const UniformLayout& colorUniforms() {
    static const UniformLayout layout = {{V, FP32, 1}, {F, FP16, 1}};
    return layout;
}

const UniformLayout& diffuseUniforms() {
    static const UniformLayout layout = {{V, FP32, 1}, {F, TEX, 0}};
    return layout;
}

const UniformLayout& fullscreenQuadUniforms() {
    static const UniformLayout layout = {{F, TEX, 0}};
    return layout;
}

ShadersUniformsTable sharedShadersUniforms() {
    return {
        {"Vignette", vignetteUniforms()},
        {"FullscreenQuad", fullscreenQuadUniforms()},
        {"Diffuse", diffuseUniforms()},
    };
}

const ShadersUniformsTable& veltoraShadersUniforms() {
    // The immediately invoked lambda runs once, on the first call. emplace never overwrites, so a
    // name that is already in the shared table would keep the shared layout; none of the names
    // added here are shared.
    static const ShadersUniformsTable table = [] {
        ShadersUniformsTable t = sharedShadersUniforms();
        t.emplace("Color", colorUniforms());
        t.emplace("SkyDither", UniformLayout{{V, FP32, 1}, {F, TEX, 0}, {F, TEX, 1}});
        t.emplace("DiffuseFog", UniformLayout{{V, FP32, 1}, {F, TEX, 0}, {F, FP16, 1}, {V, FP32, 2}, {V, FP32, 3}});
        t.emplace("ColorFog", UniformLayout{{V, FP32, 1}, {F, FP16, 0}, {F, FP16, 1}, {V, FP32, 2}, {V, FP32, 3}});
        // Both point-sprite names get a copy of this one layout.
        const UniformLayout sprites = {{V, FP32, 1}, {V, FP32, 2}, {F, TEX, 0}, {F, FP16, 1}};
        t.emplace("PointSpriteColored", sprites);
        t.emplace("PointSpritesColored", sprites);
        // The slots are not in index order. A draw's values are paired with slots by position, so
        // this order, not the indices, is the one those values must follow.
        t.emplace("Building", UniformLayout{{V, FP32, 1}, {V, FP32, 4}, {V, FP32, 2}, {V, FP32, 3}, {F, FP32, 5},
                                            {F, TEX, 0}, {F, TEX, 1}, {F, TEX, 2}, {F, FP16, 1}, {F, FP16, 2},
                                            {F, FP16, 3}, {F, FP16, 4}});
        return t;
    }();
    return table;
}

}  // namespace app
