// GroupCommand: bundles child commands, run in list order. The constructors copy the given
// children into a new list of the group's own.
#pragma once

#include <concepts>
#include <memory>
#include <utility>

#include "engine/commands/Command.h"

namespace engine {

class GroupCommand : public Command {
public:
    GroupCommand() = default;
    explicit GroupCommand(bool enabled) { this->enabled = enabled; }
    GroupCommand(bool enabled, CommandList commands) : commands(std::move(commands)) { this->enabled = enabled; }
    template <typename... Children>
        requires(sizeof...(Children) > 0 && (std::convertible_to<Children, std::shared_ptr<Command>> && ...))
    GroupCommand(bool enabled, Children&&... children)
        : GroupCommand(enabled, CommandList{std::shared_ptr<Command>(std::forward<Children>(children))...}) {}

    CommandType type() const override { return CommandType::GROUP; }

    CommandList commands;
};

}  // namespace engine
