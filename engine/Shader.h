// Shader: names a pair of shader functions ("vertexShader" + name, "fragmentShader" + name) and the
// uniform layout that goes with them. Compares by identity; `id` stays -1 until the renderer loads it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace engine {

class Shader {
public:
    explicit Shader(std::string name) : name(std::move(name)) {}

    std::string name;
    std::int32_t id = -1;
};

}  // namespace engine
