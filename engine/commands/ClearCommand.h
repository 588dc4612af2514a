// ClearCommand: which attachments the enclosing pass clears. The renderer tests the entries by
// identity.
#pragma once

#include "engine/commands/Command.h"
#include "engine/common/Enum.h"

namespace engine {

ENGINE_ENUM(ClearCommandClearType, COLOR, DEPTH, COLOR_AND_DEPTH)

class ClearCommand : public Command {
public:
    ClearCommand() = default;
    CommandType type() const override { return CommandType::CLEAR; }

    ClearCommandClearType clearType = ClearCommandClearType::COLOR_AND_DEPTH;
};

}  // namespace engine
