#include "engine/DepthMode.h"

namespace engine {

const std::shared_ptr<DepthMode>& DEPTH_NONE() {
    static const std::shared_ptr<DepthMode> mode = std::make_shared<DepthMode>(false, false);
    return mode;
}

const std::shared_ptr<DepthMode>& DEPTH_TEST_ENABLED() {
    static const std::shared_ptr<DepthMode> mode = std::make_shared<DepthMode>(true, true);
    return mode;
}

const std::shared_ptr<DepthMode>& DEPTH_NO_WRITE() {
    static const std::shared_ptr<DepthMode> mode = std::make_shared<DepthMode>(true, false);
    return mode;
}

const std::shared_ptr<DepthMode>& DEPTH_NO_READ() {
    static const std::shared_ptr<DepthMode> mode = std::make_shared<DepthMode>(false, true);
    return mode;
}

}  // namespace engine
