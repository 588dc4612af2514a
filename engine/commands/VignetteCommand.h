// VignetteCommand: the two colours of the vignette.
#pragma once

#include "engine/commands/Command.h"
#include "engine/math/Vec4.h"

namespace engine {

class VignetteCommand : public Command {
public:
    VignetteCommand() = default;
    CommandType type() const override { return CommandType::VIGNETTE; }

    Vec4 color0{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 color1{0.0f, 0.0f, 0.0f, 1.0f};
};

}  // namespace engine
