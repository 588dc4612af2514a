// DrawClockCommand: a marker in the main pass that carries the clock setting as its enabled flag.
// It draws nothing; renderers pass over commands they do not know.
#pragma once

#include "engine/commands/Command.h"
#include "engine/commands/CommandType.h"

namespace brutalism {

class DrawClockCommand : public engine::Command {
public:
    DrawClockCommand() = default;
    engine::CommandType type() const override { return type_; }

private:
    engine::CommandType type_ = engine::CommandType::CUSTOM;
};

}  // namespace brutalism
