// The shared variable-rate-shading hints, each one object made at first use.
#pragma once

#include <memory>

#include "engine/commands/Hint.h"

namespace engine {

const std::shared_ptr<VrsHint>& HINT_VRS_NONE();
const std::shared_ptr<VrsHint>& HINT_VRS_1X2();
const std::shared_ptr<VrsHint>& HINT_VRS_2X1();
const std::shared_ptr<VrsHint>& HINT_VRS_2X2();
const std::shared_ptr<VrsHint>& HINT_VRS_4X2();
const std::shared_ptr<VrsHint>& HINT_VRS_4X4();

}  // namespace engine
