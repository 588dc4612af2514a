// MainPassCommand: renders its children into the screen target.
#pragma once

#include "engine/commands/RenderPassCommand.h"

namespace engine {

class MainPassCommand : public RenderPassCommand {
public:
    using RenderPassCommand::RenderPassCommand;
    CommandType type() const override { return CommandType::MAIN_PASS; }
};

}  // namespace engine
