// Command: the base of the render command tree. Commands carry data only and compare by identity;
// they are held as std::shared_ptr so that one command can sit in several places of a tree.
// Nothing dispatches on type(): the renderer and the matrix walk recognise commands by class.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/commands/CommandType.h"

namespace engine {

class Command {
public:
    virtual ~Command() = default;
    virtual CommandType type() const = 0;

    std::string name;
    // A disabled command is skipped with its whole subtree.
    bool enabled = true;

protected:
    Command() = default;
};

using CommandList = std::vector<std::shared_ptr<Command>>;

}  // namespace engine
