/*
 * Each flag pair instantiates its own template, and each instance holds one function-local static,
 * so the four getters give four distinct shared modes.
 */
#include "engine/DepthMode.h"

namespace engine {

namespace {
template <bool depthTest, bool depthWrite>
const std::shared_ptr<DepthMode>& sharedMode() {
    static const std::shared_ptr<DepthMode> mode = std::make_shared<DepthMode>(depthTest, depthWrite);
    return mode;
}
}  // namespace

const std::shared_ptr<DepthMode>& DEPTH_NONE() { return sharedMode<false, false>(); }
const std::shared_ptr<DepthMode>& DEPTH_TEST_ENABLED() { return sharedMode<true, true>(); }
const std::shared_ptr<DepthMode>& DEPTH_NO_WRITE() { return sharedMode<true, false>(); }
// Test off, write on: every fragment passes and still stores its depth.
const std::shared_ptr<DepthMode>& DEPTH_NO_READ() { return sharedMode<false, true>(); }

}  // namespace engine
