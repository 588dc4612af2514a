/*
 * Provides the six shared VRS hints. Each accessor returns a reference to one function-local
 * shared_ptr per shading rate. That pointer is made on the first call and is the same object on
 * every later call.
 */
#include "engine/commands/Hints.h"

namespace engine {

namespace {
template <ShadingRate rate>
const std::shared_ptr<VrsHint>& sharedHint() {
    static const std::shared_ptr<VrsHint> hint = std::make_shared<VrsHint>(rate);
    return hint;
}
}  // namespace

// The hint named NONE carries the full 1x1 rate.
const std::shared_ptr<VrsHint>& HINT_VRS_NONE() { return sharedHint<ShadingRate::SHADING_RATE_1X1>(); }
const std::shared_ptr<VrsHint>& HINT_VRS_1X2() { return sharedHint<ShadingRate::SHADING_RATE_1X2>(); }
const std::shared_ptr<VrsHint>& HINT_VRS_2X1() { return sharedHint<ShadingRate::SHADING_RATE_2X1>(); }
const std::shared_ptr<VrsHint>& HINT_VRS_2X2() { return sharedHint<ShadingRate::SHADING_RATE_2X2>(); }
const std::shared_ptr<VrsHint>& HINT_VRS_4X2() { return sharedHint<ShadingRate::SHADING_RATE_4X2>(); }
const std::shared_ptr<VrsHint>& HINT_VRS_4X4() { return sharedHint<ShadingRate::SHADING_RATE_4X4>(); }

}  // namespace engine
