// DepthMode: the depth test and write of a draw. Compares by identity; the four common modes are
// shared objects made at first use.
#pragma once

#include <memory>

namespace engine {

class DepthMode {
public:
    DepthMode(bool depthTest, bool depthWrite) : depthTest(depthTest), depthWrite(depthWrite) {}

    // True: a fragment passes only when nearer than the stored depth; false: every fragment passes.
    bool depthTest;
    bool depthWrite;
};

const std::shared_ptr<DepthMode>& DEPTH_NONE();
const std::shared_ptr<DepthMode>& DEPTH_TEST_ENABLED();
const std::shared_ptr<DepthMode>& DEPTH_NO_WRITE();
const std::shared_ptr<DepthMode>& DEPTH_NO_READ();

}  // namespace engine
