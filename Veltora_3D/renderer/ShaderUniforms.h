// Per-shader uniform layouts: a draw's uniform values are paired by position with the slots of its
// shader's layout, which give the stage, the packing and the binding index. The tables are made once
// per process and each renderer subclass returns its own.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/common/Enum.h"

namespace app {

ENGINE_ENUM(UniformType, VERTEX, FRAGMENT)
ENGINE_ENUM(UniformDataType, FP32, FP16, INT16, UINT16, INT32, UINT32, BYTE, UBYTE, TEXTURE)

struct Uniform {
    UniformType type = UniformType::VERTEX;
    UniformDataType dataType = UniformDataType::FP32;
    std::int32_t index = 0;

    bool operator==(const Uniform&) const = default;
    std::int32_t hashCode() const;
    std::string toString() const;
};

using UniformLayout = std::vector<Uniform>;
using ShadersUniformsTable = std::unordered_map<std::string, UniformLayout>;

const UniformLayout& vignetteUniforms();
const UniformLayout& colorUniforms();
const UniformLayout& diffuseUniforms();
const UniformLayout& fullscreenQuadUniforms();

// A fresh table of the layouts every scene's table starts with: "Vignette", "FullscreenQuad" and
// "Diffuse"; each scene adds its own.
ShadersUniformsTable sharedShadersUniforms();

// The table of the shown scene.
const ShadersUniformsTable& veltoraShadersUniforms();

}  // namespace app
