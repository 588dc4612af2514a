// ClearColorCommand: the clear colour (x, y, z, w as red, green, blue, alpha) of the enclosing pass.
#pragma once

#include "engine/commands/Command.h"
#include "engine/math/Vec4.h"

namespace engine {

class ClearColorCommand : public Command {
public:
    ClearColorCommand() = default;
    CommandType type() const override { return CommandType::CLEAR_COLOR; }

    Vec4 color{0.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace engine
