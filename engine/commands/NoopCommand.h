// NoopCommand: does nothing.
#pragma once

#include "engine/commands/Command.h"

namespace engine {

class NoopCommand : public Command {
public:
    NoopCommand() = default;
    CommandType type() const override { return CommandType::NOOP; }
};

}  // namespace engine
