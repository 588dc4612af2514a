/*
 * Builds the per-scene uniform tables from the layouts every scene shares. Each function builds
 * its map once, in a function-local static, starting from sharedShadersUniforms(). It then adds
 * the layouts of the shaders that scene draws, keyed by shader name. Each layout entry gives a
 * stage, a data type and a number.
 */
#include "Veltora_3D/renderer/FurtherShadersUniforms.h"

namespace app {

namespace {

// These short aliases keep each layout row on one line. V and F pick the stage; the others pick
// the data type.
constexpr UniformType V = UniformType::VERTEX;
constexpr UniformType F = UniformType::FRAGMENT;
constexpr UniformDataType FP32 = UniformDataType::FP32;
constexpr UniformDataType FP16 = UniformDataType::FP16;
constexpr UniformDataType INT32 = UniformDataType::INT32;
constexpr UniformDataType TEX = UniformDataType::TEXTURE;

// The colour of the draw in slot 1, then the animation's width, inverse height, texture and row.
const UniformLayout& colorAnimatedTextureChunkedUniforms() {
    // Shared by the arctic and example tables, and made once on first use.
    static const UniformLayout layout = {{V, FP32, 1}, {F, FP16, 1}, {V, INT32, 2},
                                         {V, FP32, 3}, {V, TEX, 0},  {V, FP32, 4}};
    return layout;
}

}  // namespace

const ShadersUniformsTable& arcticShadersUniforms() {
    // The lambda runs only on the first call, and later calls return the same map.
    static const ShadersUniformsTable table = [] {
        ShadersUniformsTable t = sharedShadersUniforms();
        t.emplace("Color", colorUniforms());
        t.emplace("ColorAnimatedTextureChunked", colorAnimatedTextureChunkedUniforms());
        t.emplace("Palette", UniformLayout{{V, FP32, 1}, {F, TEX, 0}});
        t.emplace("SkyDither", UniformLayout{{V, FP32, 1}, {F, TEX, 0}, {F, TEX, 1}});
        t.emplace("DiffuseAnimatedTextureChunked",
                  UniformLayout{{V, FP32, 1}, {F, TEX, 0}, {V, INT32, 2}, {V, FP32, 3}, {V, TEX, 0}, {V, FP32, 4}});
        t.emplace("Cloud", UniformLayout{{V, FP32, 1}, {F, FP16, 1}, {V, FP32, 2}});
        // Numbers 2 and 3 appear for both stages, and the stage tells those entries apart.
        t.emplace("CausticsWater", UniformLayout{{V, FP32, 1}, {F, TEX, 0}, {F, FP32, 1}, {F, FP32, 2}, {F, FP32, 3},
                                                 {V, FP32, 4}, {V, FP32, 5}, {V, FP32, 2}, {V, FP32, 3}});
        t.emplace("DiffuseZFog", UniformLayout{{V, FP32, 1}, {F, TEX, 0}, {F, FP16, 1}, {V, FP32, 2}});
        return t;
    }();
    return table;
}

const ShadersUniformsTable& brutalismShadersUniforms() {
    // The brutalist scene adds nothing, so its table is a copy of the shared one.
    static const ShadersUniformsTable table = sharedShadersUniforms();
    return table;
}

const ShadersUniformsTable& exampleShadersUniforms() {
    static const ShadersUniformsTable table = [] {
        ShadersUniformsTable t = sharedShadersUniforms();
        t.emplace("Color", colorUniforms());
        t.emplace("ColorAnimatedTextureChunked", colorAnimatedTextureChunkedUniforms());
        t.emplace("Water", UniformLayout{{V, FP32, 1}, {F, FP16, 1}, {V, FP32, 2}});
        return t;
    }();
    return table;
}

}  // namespace app
