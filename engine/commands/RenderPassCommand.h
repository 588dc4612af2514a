// RenderPassCommand: a group that, outside any pass, is walked like a plain group; the concrete
// passes derive from it.
#pragma once

#include "engine/commands/GroupCommand.h"

namespace engine {

class RenderPassCommand : public GroupCommand {
public:
    using GroupCommand::GroupCommand;
    CommandType type() const override { return CommandType::RENDER_PASS; }
};

}  // namespace engine
